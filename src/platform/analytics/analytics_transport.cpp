#include "platform/analytics/analytics_transport.h"

#include <algorithm>

namespace game {

bool IsDeliveryUrl(std::string_view url) {
  std::string_view rest;
  if (url.starts_with("http://"))
    rest = url.substr(7);
  else if (url.starts_with("https://"))
    rest = url.substr(8);
  else
    return false;
  const std::string_view host = rest.substr(0, rest.find_first_of("/?#"));
  // No user name or password in the address, no spaces or control characters anywhere.
  return !host.empty() && host.find('@') == std::string_view::npos &&
         std::none_of(url.begin(), url.end(), [](char c) { return static_cast<unsigned char>(c) <= ' '; });
}

}  // namespace game
