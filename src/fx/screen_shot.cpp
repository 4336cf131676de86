/*
 * Captures the object's camera to numbered image files. Each frame Update decides whether a
 * picture is wanted, renders into an off-screen texture, reads the pixels back, encodes them and
 * hands the bytes to a Writer, which does the disk work on its own thread. The output folder is
 * prepared when the first name is asked for, and that has to precede the disk check, which queries
 * the folder. One flag records a refusal and stops later captures.
 */
#include "fx/screen_shot.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <thread>

#include "platform/core/app_paths.h"
#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/render/camera.h"
#include "platform/render/image_codec.h"
#include "platform/render/render_texture.h"
#include "platform/render/renderer.h"

namespace game {
namespace fs = std::filesystem;

namespace {

const char* Extension(ScreenShot::Format f) {
  switch (f) {
    case ScreenShot::Format::RAW:
      return "raw";
    case ScreenShot::Format::JPG:
      return "jpg";
    case ScreenShot::Format::PNG:
      return "png";
    case ScreenShot::Format::PPM:
      return "ppm";
  }
  // Reached only by a value outside the enum; Update's default branch writes PPM for it too, so
  // extension and content agree.
  return "ppm";
}

// "screen_{W}x{H}*.{ext}" with * any run of characters.
bool MatchesPattern(const std::string& name, int width, int height, const char* ext) {
  const std::string prefix = "screen_" + std::to_string(width) + "x" + std::to_string(height);
  const std::string suffix = std::string(".") + ext;
  // The length test keeps prefix and suffix from overlapping. For 8x6 and "png",
  // "screen_8x6_0.png" matches, and so does "screen_8x60_0.png", so the count is only a starting
  // point for uniqueFilename.
  return name.size() >= prefix.size() + suffix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
         name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

constexpr const char* kPartSuffix = ".part";

// Writes all of `bytes`; false on any error.
bool WriteAll(int fd, const std::vector<std::uint8_t>& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // One call may take fewer bytes than asked, so each round resumes at `done`; an interrupted
    // call is simply repeated.
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

// One capture's file output, run on its own thread. It owns its name and bytes.
struct ScreenShot::Writer {
  std::string filename;
  std::vector<std::uint8_t> fileHeader;
  std::vector<std::uint8_t> fileData;
  std::thread thread;
  // Set last by Run, so Update can pick out writers whose join will hardly wait.
  std::atomic<bool> done{false};

  void Run() {
    // The picture is written under a temporary name and linked to its own name when complete: a
    // kill mid-write leaves only a ".part" file, which the next run removes. O_EXCL and link()
    // never replace a file, even one that appeared since the name was chosen.
    const std::string partial = filename + kPartSuffix;
    const int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    bool ok = fd >= 0;
    // Saved at once, because later calls may change errno.
    const int openError = errno;
    if (ok) {
      // The data is flushed before link() gives it the final name, so that name does not appear
      // ahead of its contents.
      ok = WriteAll(fd, fileHeader) && WriteAll(fd, fileData) && ::fsync(fd) == 0;
      int writeError = errno;
      // close() stands on the left so that it runs even after a failed write.
      ok = ::close(fd) == 0 && ok;
      if (ok && ::link(partial.c_str(), filename.c_str()) != 0) {
        ok = false;
        writeError = errno;
      }
      if (!ok) Log::Error("Could not write screenshot " + filename + ": " + std::strerror(writeError));
      ::unlink(partial.c_str());
    } else {
      Log::Error("Could not write screenshot " + filename + ": " + std::strerror(openError));
    }
    if (ok) Log::Info(fmt::format("Wrote screenshot {0} of size {1}", filename, fileData.size()));
    done = true;
  }
};

// The copy keeps folder and counter, so with a folder already set it goes on numbering there
// without a new scan.
ScreenShot::ScreenShot(const ScreenShot& o)
    : Behaviour(o),
      captureWidth(o.captureWidth),
      captureHeight(o.captureHeight),
      hideSceneItem(o.hideSceneItem),
      optimizeForManyScreenshots(o.optimizeForManyScreenshots),
      format(o.format),
      folder(o.folder),
      counter(o.counter) {}

// Destroying a std::thread that is still joinable terminates the program, so the writers are
// joined first.
ScreenShot::~ScreenShot() { FinishWrites(); }

void ScreenShot::Fields(FieldVisitor& v) {
  v("captureWidth", captureWidth);
  v("captureHeight", captureHeight);
  v("hideSceneItem", hideSceneItem);
  v("optimizeForManyScreenshots", optimizeForManyScreenshots);
  v("format", format);
  v("folder", folder);
  v("counter", counter);
}

bool ScreenShot::InvokeMethod(std::string_view method, const std::string&) {
  if (method != "CaptureScreenshot") return false;
  CaptureScreenshot();
  return true;
}

void ScreenShot::FinishWrites() {
  for (auto& w : _writers)
    if (w->thread.joinable()) w->thread.join();
  _writers.clear();
}

// Starts the counter at the number of matching files: with _0, _1 and _2 present it becomes 3.
void ScreenShot::SetUpFolder(int width, int height) {
  const fs::path dir = DataFolder() / "screenshots";
  folder = dir.string();
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) Log::Error("Could not create the screenshot folder " + folder + ": " + ec.message());
  counter = 0;
  const char* ext = Extension(format);
  // Collected first and removed after the loop, since it is unspecified whether a running
  // directory iterator notices removals.
  std::vector<fs::path> leftovers;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("screen_") && name.ends_with(kPartSuffix)) leftovers.push_back(entry.path());
    if (entry.is_regular_file(ec) && MatchesPattern(name, width, height, ext)) ++counter;
  }
  // Pictures a killed run did not finish.
  for (const fs::path& p : leftovers) fs::remove(p, ec);
}

bool ScreenShot::MayWrite(std::size_t bytes) {
  std::string why;
  // Widened to 64 bits before the shift from MB to bytes, as 4096 MB would not fit in 32. A
  // negative setting counts as 0.
  const std::uint64_t budget = static_cast<std::uint64_t>(std::max(diskBudgetMB, 0)) << 20;
  struct statvfs disk {};
  // Filling the budget exactly is still allowed. If statvfs fails below, the free space check is
  // skipped and the budget alone decides.
  if (_bytesWritten + bytes > budget) {
    why = fmt::format("this run's pictures would pass the budget of {} MB", std::max(diskBudgetMB, 0));
  } else if (::statvfs(folder.c_str(), &disk) == 0 &&
             static_cast<std::uint64_t>(disk.f_bavail) * disk.f_frsize <
                 (static_cast<std::uint64_t>(std::max(minFreeDiskMB, 0)) << 20) + bytes) {
    why = fmt::format("the disk has less than {} MB free", std::max(minFreeDiskMB, 0));
  } else {
    return true;
  }
  if (!_refusalLogged) Log::Error("Screenshots stopped: " + why + "; nothing more is captured this run");
  // Update tests this flag too, so a refusal ends capturing as well as further logging.
  _refusalLogged = true;
  return false;
}

std::string ScreenShot::uniqueFilename(int width, int height) {
  if (folder.empty()) SetUpFolder(width, height);
  // Counting matching files can undercount (other runs, other sizes): skip names already taken,
  // so an earlier picture is never replaced.
  std::string name;
  std::error_code ec;
  do {
    name = fmt::format("{0}/screen_{1}x{2}_{3}.{4}", folder, width, height, counter, Extension(format));
    // Advances past taken names as well: from 2, with _2 and _3 on disk, the result ends in _4 and
    // counter is left at 5.
    ++counter;
  } while (fs::exists(name, ec));
  return name;
}

void ScreenShot::Update() {
  captureScreenshot = captureScreenshot || input().GetKeyDown('k');
  captureVideo = input().GetKey('v');
  if (!captureScreenshot && !captureVideo) return;
  if (world()->GetService<Renderer>().settings.headless) {
    if (!_refusalLogged) Log::Info("Screenshots: nothing is rendered headless, so no picture is written");
    _refusalLogged = true;
    captureScreenshot = false;
    return;
  }
  if (_refusalLogged && captureScreenshot) return void(captureScreenshot = false);
  if (_refusalLogged) return;
  auto job = std::make_shared<Writer>();
  captureScreenshot = false;
  captureWidth = std::clamp(captureWidth, 1, kMaxCaptureSide);
  captureHeight = std::clamp(captureHeight, 1, kMaxCaptureSide);
  // Hidden only while the picture is made; each way out of Update after this point has to show it
  // again.
  GameObject* hidden = hideSceneItem.get();
  if (hidden) hidden->SetActive(false);
  if (!renderTexture) {
    rect = {0, 0, static_cast<float>(captureWidth), static_cast<float>(captureHeight)};
    renderTexture = std::make_shared<RenderTexture>(*world(), captureWidth, captureHeight);
  }
  RgbImage image;
  // Borrows the previous picture's buffer to save an allocation; it is handed back once the file
  // bytes are made.
  image.pixels = std::move(screenShot);
  if (Camera* camera = gameObject().GetComponent<Camera>()) {
    RenderTexture* previous = camera->targetTexture();
    camera->SetTargetTexture(renderTexture.get());
    camera->Render();
    renderTexture->ReadPixels(image, static_cast<int>(rect.x), static_cast<int>(rect.y), static_cast<int>(rect.width),
                              static_cast<int>(rect.height));
    camera->SetTargetTexture(previous);
  } else {
    image.Resize(static_cast<int>(rect.width), static_cast<int>(rect.height));
  }
  // Taken from rect, which matches the kept texture, because captureWidth and captureHeight may
  // have changed since it was created.
  const int w = static_cast<int>(rect.width), h = static_cast<int>(rect.height);
  job->filename = uniqueFilename(w, h);
  switch (format) {
    case Format::PNG:
      job->fileData = EncodePng(image);
      break;
    case Format::JPG:
      job->fileData = EncodeJpeg(image);
      break;
    case Format::RAW:
      // Copied, not moved, because the buffer returns to screenShot below. The file has no header,
      // so its size is told only by its name.
      job->fileData = image.pixels;
      break;
    default: {
      // A 2x1 picture gets the 11 bytes "P6\n2 1\n255\n" followed by 6 bytes of RGB.
      const std::string header = fmt::format("P6\n{0} {1}\n255\n", w, h);
      job->fileHeader.assign(header.begin(), header.end());
      job->fileData = image.pixels;
    }
  }
  screenShot = std::move(image.pixels);
  if (folder.empty()) SetUpFolder(w, h);
  if (!MayWrite(job->fileHeader.size() + job->fileData.size())) {
    --counter;  // the name stays free for the next run
    if (hidden) hidden->SetActive(true);
    return;
  }
  // Counted when the write is handed over, so a write that fails later still uses up budget.
  _bytesWritten += job->fileHeader.size() + job->fileData.size();
  // Finished writers are joined here, so threads never pile up while "v" is held.
  std::erase_if(_writers, [](const std::shared_ptr<Writer>& wr) {
    // Unfinished writers stay in the list, so the frame does not wait for the disk.
    if (!wr->done) return false;
    if (wr->thread.joinable()) wr->thread.join();
    return true;
  });
  // The thread uses a plain pointer; the entry in _writers keeps the Writer alive until it is
  // joined.
  Writer* raw = job.get();
#ifdef __EMSCRIPTEN__
  raw->Run();  // the web build has no threads; the file goes to the page's memory only
#else
  job->thread = std::thread([raw] { raw->Run(); });
#endif
  _writers.push_back(std::move(job));
  if (hidden) hidden->SetActive(true);
  // Otherwise the texture and buffer are kept for the next capture, trading memory for speed.
  if (!optimizeForManyScreenshots) {
    renderTexture.reset();
    screenShot.clear();
  }
}

}  // namespace game
