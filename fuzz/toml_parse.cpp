// Fuzz target: any text through the guarded TOML parse that every reader uses. The scan's depth
// must bound what toml++ builds: a text the scan lets through parses (or is refused by toml++)
// into tables and arrays nested no deeper than the limit, also with a key of one part more than
// the limit after it, which the scan must then refuse unless the text before swallows it.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/toml_parse.h"
#include "fuzz/support.h"

namespace {

// The deepest chain of tables and arrays below the root, walked without recursion.
std::size_t depth_of(const toml::table& root) {
  std::size_t deepest = 0;
  std::vector<std::pair<const toml::node*, std::size_t>> todo;
  for (auto&& [key, node] : root) todo.emplace_back(&node, 1);
  while (!todo.empty()) {
    const auto [node, depth] = todo.back();
    todo.pop_back();
    if (const toml::table* t = node->as_table()) {
      deepest = std::max(deepest, depth);
      for (auto&& [key, child] : *t) todo.emplace_back(&child, depth + 1);
    } else if (const toml::array* a = node->as_array()) {
      deepest = std::max(deepest, depth);
      for (const toml::node& child : *a) todo.emplace_back(&child, depth + 1);
    }
  }
  return deepest;
}

void expect_bounded(std::string_view text, const char* what) {
  const platform::TomlParsed p = platform::parse_toml(text, "fuzz");
  if (!p.ok && (p.line == 0 || p.description.empty()))
    fuzz::fail(std::string(what) + ": a refusal without its line and words");
  if (p.ok && depth_of(p.table) > platform::max_toml_depth)
    fuzz::fail(std::string(what) + ": the scan let through tables nested " +
               std::to_string(depth_of(p.table)) + " deep");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::initialize(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  expect_bounded(text, "the text");
  std::string deep = "k";
  for (std::size_t i = 0; i < platform::max_toml_depth; ++i) deep += ".k";
  expect_bounded(text + "\n" + deep + " = 1\n", "the text and a deep key");
  expect_bounded(text + "\n[" + deep + "]\n", "the text and a deep header");
  return 0;
}
