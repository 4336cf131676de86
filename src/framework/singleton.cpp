/*
 * Turns a type's runtime name into dotted, readable text for log messages.
 */
#include "framework/singleton.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace game {

std::string SingletonTypeName(const std::type_info& type) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                   std::free);
  // When demangling fails, the raw type name is used instead.
  std::string name = status == 0 && demangled ? demangled.get() : type.name();
  constexpr std::string_view kOwnNamespace = "game::";
  // Only a leading prefix is cut; "game::" inside template arguments stays and becomes "game.".
  if (name.starts_with(kOwnNamespace)) name.erase(0, kOwnNamespace.size());
  std::string dotted;
  dotted.reserve(name.size());
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] == ':' && i + 1 < name.size() && name[i + 1] == ':') {
      dotted += '.';
      ++i;
    } else {
      dotted += name[i];
    }
  }
  return dotted;
}

}  // namespace game
