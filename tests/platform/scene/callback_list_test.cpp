/*
 * Checks which callbacks a button click runs and in what order. Authored entries, which go by
 * method name through InvokeMethod, come before listeners added at run time, and both kinds write
 * to one journal, so the order of its lines is the order of the calls. RemoveAllListeners and
 * copying the object drop the added listener and keep the authored one.
 */
#include <gtest/gtest.h>

#include "platform/ui/ui_widgets.h"
#include "support/test_world.h"

namespace game {
namespace {

class Target : public Behaviour {
 public:
  bool InvokeMethod(std::string_view method, const std::string& argument) override {
    // Returning false marks the name as unknown; the "Nope" entry takes this path and ends as the
    // one logged error.
    if (method != "Note") return false;
    journal->push_back("authored:" + argument);
    return true;
  }
  std::vector<std::string>* journal = nullptr;
};

TEST(CallbackList, AuthoredFirstThenAddedAndRemoveAllKeepsAuthored) {
  std::vector<std::string> j;
  test::TestWorld t;
  GameObject& o = t.world.CreateGameObject("Button");
  Target& target = o.AddComponent<Target>();
  target.journal = &j;
  Button& b = o.AddComponent<Button>();
  b.onClick.authored.push_back({&target, "Note", "x"});
  b.onClick.AddListener([&] { j.push_back("added"); });
  b.Click();
  EXPECT_EQ(j, (std::vector<std::string>{"authored:x", "added"}));
  b.onClick.RemoveAllListeners();
  j.clear();
  b.Click();
  EXPECT_EQ(j, (std::vector<std::string>{"authored:x"}));
  // A copy keeps the authored listener, aimed at the copy's target.
  b.onClick.AddListener([&] { j.push_back("added"); });
  GameObject& copy = t.world.Instantiate(o);
  copy.GetComponent<Target>()->journal = &j;
  j.clear();
  copy.GetComponent<Button>()->Click();
  EXPECT_EQ(j, (std::vector<std::string>{"authored:x"}));
  // An unknown method is an error, not a crash.
  b.onClick.authored.push_back({&target, "Nope", ""});
  b.Click();
  EXPECT_EQ(t.log.Count(LogLevel::Error), 1);
}

}  // namespace
}  // namespace game
