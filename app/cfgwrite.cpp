// Writing text: the keys of a file as the screen shows them, as TOML (with what the encoder
// derives from them, as a comment) or JSON, and the keys in which two files differ. A file is put
// on the read side as the editor's load leaves it and decoded with conv_databufin.
#include <toml++/toml.h>

#include <sstream>

#include "40VK/codec.h"
#include "40VK/command.h"
#include "40VK/config.h"
#include "40VK/editor.h"
#include "40VK/image.h"
#include "40VK/layout.h"
#include "40VK/screen.h"
#include "40VK/sequence.h"
#include "PCF5001/pcf5001.h"
#include "app/cfgtext.h"
#include "app/keys.h"
#include "app/program.h"

namespace cfgtext {

namespace {

using namespace layout;
using namespace textkeys;

std::string bits_of(const std::uint8_t* entries, int count) {
  std::string s;
  for (int i = 0; i < count; ++i) s += entries[i] != 0 ? '1' : '0';
  return s;
}

}  // namespace

std::vector<Entry> entries(const Bytes& file) {
  start_with(as_loaded(file));
  conv_databufin();
  std::vector<Entry> shown;
  for (const Key& k : all()) shown.push_back({k.table, k.label, value(k)});
  return shown;
}

std::string dotted(const Entry& e) { return textkeys::dotted(e.table, e.key); }

std::string to_toml(const Bytes& raw) {
  const Bytes file = as_loaded(raw);
  const std::vector<Entry> shown = entries(file);  // leaves the file decoded in the fields

  // What the encoder derives from the keys, as the save builds it.
  std::ostringstream os;
  const std::uint8_t result = seq_build();
  os << "# A k40eedi pager configuration.";
  if (result == encode::ok) {
    auto array = [](const std::uint8_t* a) {
      return bits_of(a + first_inactive, 1) + ' ' + bits_of(a + first_address, address_bits) + ' ' +
             bits_of(a + second_inactive, 1) + ' ' + bits_of(a + second_address, address_bits);
    };
    os << " The encoder derives these from the keys below\n"
          "# whenever it builds the file, and never reads them from here:\n"
       << "#   decoder array 1 = " << array(warray1) << "\n#   decoder array 2 = " << array(warray2)
       << "\n#   reception time = " << static_cast<int>(recestime)
       << "\n#   checksum = " << hex2(databufout[checksum]) << "\n";
  } else {
    const std::uint8_t address = refusaladdress(result);
    const std::string words = message_words(refusalmsg(result));
    os << "\n# The encoder refuses it: address " << address + 1 << ": " << toml_string(words) << "\n";
  }

  const auto& its = all();
  std::string table;
  for (std::size_t k = 0; k < its.size(); ++k) {
    const Key& it = its[k];
    if (it.table != table) {
      table = it.table;
      os << "\n[" << table << "]\n";
      if (table == "pager") os << "# Carried by the pager; no page shows them.\n";
      if (table == "carried")
        os << "# Image bytes that no field owns, by offset in hex. Each save carries them over from the\n"
              "# file last loaded.\n";
    }
    if (it.kind == Kind::list) os << "# one of " << allowed(it) << "\n";  // the values it offers
    if (it.kind == Kind::array3 && it.index == a3::carried_single)
      os << "# Entries of decoder array 3 that no field owns, 0 or 1; each save carries them over.\n";
    if (it.kind == Kind::carried && it.mask != 0xFF)
      os << "# the bits of " << hex2(it.mask) << " only; the others belong to fields\n";
    toml::table kv;
    kv.insert(it.label, shown[k].value);
    os << toml::toml_formatter{kv, toml::format_flags::none} << "\n";
  }
  return os.str();
}

std::string to_json(const Bytes& file) {
  toml::table root;
  for (const Entry& e : entries(file)) {
    toml::table* t = &root;
    for (const std::string& part : split(e.table, '.')) {
      if (!t->contains(part)) t->insert(part, toml::table{});
      t = t->get_as<toml::table>(part);
    }
    t->insert(e.key, e.value);
  }
  std::ostringstream os;
  os << toml::json_formatter{root} << "\n";
  return os.str();
}

std::string diff(const Bytes& a, const Bytes& b) {
  const std::vector<Entry> ea = entries(a), eb = entries(b);
  std::string s;
  for (std::size_t k = 0; k < ea.size(); ++k)
    if (ea[k].value != eb[k].value) s += dotted(ea[k]) + ": " + toml_string(ea[k].value) + " -> " + toml_string(eb[k].value) + "\n";
  return s;
}

}  // namespace cfgtext
