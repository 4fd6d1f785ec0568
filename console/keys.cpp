// BIOS key codes of the keys that type an ASCII character on a US keyboard.
#include "console/keys.h"

#include <array>

namespace platform {

namespace {

// Scan codes of the US keyboard for the printable characters 0x20-0x7E, shifted or not.
constexpr std::array<std::uint8_t, 95> printable_scan = [] {
  std::array<std::uint8_t, 95> t{};
  auto set = [&t](const char* chars, std::uint8_t scan) {
    for (; *chars != '\0'; ++chars) t[static_cast<unsigned char>(*chars) - 0x20] = scan;
  };
  set(" ", 0x39);
  set("1!", 0x02); set("2@", 0x03); set("3#", 0x04); set("4$", 0x05); set("5%", 0x06);
  set("6^", 0x07); set("7&", 0x08); set("8*", 0x09); set("9(", 0x0A); set("0)", 0x0B);
  set("-_", 0x0C); set("=+", 0x0D);
  const char* row1 = "qwertyuiop";
  for (int i = 0; row1[i] != '\0'; ++i) {
    const char pair[3] = {row1[i], static_cast<char>(row1[i] - 0x20), 0};
    set(pair, static_cast<std::uint8_t>(0x10 + i));
  }
  set("[{", 0x1A); set("]}", 0x1B);
  const char* row2 = "asdfghjkl";
  for (int i = 0; row2[i] != '\0'; ++i) {
    const char pair[3] = {row2[i], static_cast<char>(row2[i] - 0x20), 0};
    set(pair, static_cast<std::uint8_t>(0x1E + i));
  }
  set(";:", 0x27); set("'\"", 0x28); set("`~", 0x29); set("\\|", 0x2B);
  const char* row3 = "zxcvbnm";
  for (int i = 0; row3[i] != '\0'; ++i) {
    const char pair[3] = {row3[i], static_cast<char>(row3[i] - 0x20), 0};
    set(pair, static_cast<std::uint8_t>(0x2C + i));
  }
  set(",<", 0x33); set(".>", 0x34); set("/?", 0x35);
  return t;
}();

std::uint16_t code(std::uint8_t scan, std::uint8_t ch) {
  return static_cast<std::uint16_t>(scan << 8 | ch);
}

// Control characters as the BIOS reports Ctrl with a letter or symbol key.
std::uint16_t control_code(int c) {
  switch (c) {
    case 0x08: case 0x7F: return 0x0E08;  // Backspace (terminals send either)
    case 0x09: return 0x0F09;             // Tab
    case 0x0D: return 0x1C0D;             // Enter
    case 0x0A: return 0x1C0A;             // Ctrl+Enter
    case 0x1B: return 0x011B;             // Esc
    case 0x00: return 0x0300;             // Ctrl+2
    case 0x1C: return 0x2B1C;
    case 0x1D: return 0x1B1D;
    case 0x1E: return 0x071E;
    case 0x1F: return 0x0C1F;
    default: break;
  }
  if (c >= 0x01 && c <= 0x1A)  // Ctrl+A .. Ctrl+Z: the letter's scan code
    return code(printable_scan[static_cast<std::size_t>('a' + c - 1 - 0x20)],
                static_cast<std::uint8_t>(c));
  return 0;
}

}  // namespace

std::uint16_t ascii_key(char ch) {
  const int c = static_cast<unsigned char>(ch);
  if (c >= 0x20 && c <= 0x7E)
    return code(printable_scan[static_cast<std::size_t>(c - 0x20)], static_cast<std::uint8_t>(c));
  return control_code(c);
}

}  // namespace platform
