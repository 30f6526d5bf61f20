// Reading and writing the registry file's text: the format line, key lines, value lines and the
// escapes of quoted text.
#include "platform/com/registry_text.h"

namespace veld::com {

namespace {

// Converts between a RegistryTree and the registry file's text. formatRegistry writes the format
// line and a comment, then every key depth first through appendKey, quoting names and values with
// appendQuoted. parseRegistry cuts the text into lines, requires the format line before anything
// else, and hands each later line to parseLine. parseLine keeps the current key path across lines
// in a string owned by parseRegistry. appendQuoted and readQuoted use the same escapes, so quoted
// text written by one is read back by the other.
constexpr std::string_view kFormatLine = "VELD-REGISTRY 1";
constexpr std::string_view kRootName = "HKEY_CLASSES_ROOT";

void appendQuoted(std::string_view text, std::string* out) {
  // Control bytes and DEL become \x plus two upper-case hex digits; for example, a tab is written
  // as \x09 and DEL as \x7F.
  static const char kHex[] = "0123456789ABCDEF";
  out->push_back('"');
  for (char c : text) {
    unsigned char u = static_cast<unsigned char>(c);
    if (c == '\\' || c == '"') {
      out->push_back('\\');
      out->push_back(c);
    } else if (u < 0x20 || u == 0x7F) {
      out->append("\\x");
      out->push_back(kHex[u >> 4]);
      out->push_back(kHex[u & 0xF]);
    } else {
      out->push_back(c);
    }
  }
  out->push_back('"');
}

void appendKey(const RegistryKey& key, const std::string& path, std::string* out) {
  // A blank line precedes each key line; the path is built from the names as first written.
  out->append("\n[").append(path).append("]\n");
  if (key.defaultValue) {
    out->append("@=");
    appendQuoted(*key.defaultValue, out);
    out->push_back('\n');
  }
  for (const auto& [name, value] : key.values) {
    appendQuoted(name, out);
    out->push_back('=');
    appendQuoted(value, out);
    out->push_back('\n');
  }
  // children is keyed by folded name, so subkeys come out in case-insensitive order, each one
  // right after its parent's values.
  for (const auto& [folded, child] : key.children) appendKey(*child, path + "\\" + child->name, out);
}

// Returns -1 for any other character, so callers test for >= 0.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Reads a quoted text starting at line[*pos] == '"'; leaves *pos after the closing quote.
bool readQuoted(std::string_view line, size_t* pos, std::string* out, std::string* why) {
  out->clear();
  // The comma expression stores the reason and returns false in one statement.
  if (*pos >= line.size() || line[*pos] != '"') return *why = "expected a quoted text", false;
  for (size_t i = *pos + 1; i < line.size(); ++i) {
    char c = line[i];
    if (c == '"') {
      *pos = i + 1;
      return true;
    }
    if (c != '\\') {
      out->push_back(c);
      continue;
    }
    // A backslash as the last character falls out of the loop into "unterminated quoted text".
    if (i + 1 >= line.size()) break;
    char e = line[++i];
    if (e == '\\' || e == '"') {
      out->push_back(e);
    } else if (e == 'x' && i + 2 < line.size() && hexDigit(line[i + 1]) >= 0 && hexDigit(line[i + 2]) >= 0) {
      out->push_back(static_cast<char>(hexDigit(line[i + 1]) * 16 + hexDigit(line[i + 2])));
      i += 2;
    } else {
      return *why = "bad escape in quoted text", false;
    }
  }
  return *why = "unterminated quoted text", false;
}

bool blankOrComment(std::string_view line) {
  size_t first = line.find_first_not_of(" \t");
  // Only leading spaces and tabs are skipped before the ';' test.
  return first == std::string_view::npos || line[first] == ';';
}

// One line inside the body: a key line or a value line of the current key.
bool parseLine(std::string_view line, RegistryTree* tree, std::string* current, std::string* why) {
  // The line is never empty here, because blank lines were skipped earlier. Leading white space is
  // not stripped, so an indented key line is parsed as a value line and fails.
  if (line.front() == '[') {
    if (line.back() != ']') return *why = "key line without closing ']'", false;
    std::string_view path = line.substr(1, line.size() - 2);
    // The bare root line resets the current path, so the values that follow it are rejected below.
    if (path == kRootName) {
      *current = "";
      return true;
    }
    // The "HKEY_CLASSES_ROOT\" prefix must match exactly, case included.
    if (path.substr(0, kRootName.size() + 1) != std::string(kRootName) + "\\") {
      return *why = "key outside HKEY_CLASSES_ROOT", false;
    }
    *current = std::string(path.substr(kRootName.size() + 1));
    // Every key line creates its key, so empty keys survive a round trip. createKey rejects paths
    // with empty components such as "a\\b".
    if (FAILED(tree->createKey(*current))) return *why = "malformed key path", false;
    return true;
  }
  // This also catches value lines that come before the first key line.
  if (current->empty()) return *why = "value outside a key", false;
  std::string name;
  size_t pos = 0;
  // '@' directly before '=' marks the default value, which setValue stores for an empty name.
  if (line.front() == '@') {
    pos = 1;
  } else if (!readQuoted(line, &pos, &name, why)) {
    return false;
  } else if (name.empty()) {
    // A quoted empty name is refused, because an empty name would mean the default value.
    return *why = "empty value name", false;
  }
  if (pos >= line.size() || line[pos] != '=') return *why = "expected '='", false;
  ++pos;
  std::string value;
  if (!readQuoted(line, &pos, &value, why)) return false;
  // Nothing may follow the closing quote, not even spaces; a trailing '\r' was already removed.
  if (pos != line.size()) return *why = "text after the value", false;
  // The key already exists, so this can only fail on a name that holds control characters written
  // as \x escapes.
  if (FAILED(tree->setValue(*current, name, value))) return *why = "malformed value name", false;
  return true;
}

}  // namespace

std::string formatRegistry(const RegistryTree& tree) {
  std::string out(kFormatLine);
  // This comment line is skipped again on reading by blankOrComment.
  out.append("\n; HKEY_CLASSES_ROOT of the COM layer; rewritten whole on every change.\n");
  for (const auto& [folded, child] : tree.root().children) {
    appendKey(*child, std::string(kRootName) + "\\" + child->name, &out);
  }
  return out;
}

bool parseRegistry(std::string_view text, RegistryTree* tree, std::string* error) {
  bool sawFormat = false;
  std::string current;
  size_t lineNo = 0;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    // When the last line has no newline, start moves past the end and the loop stops.
    start = end + 1;
    ++lineNo;
    // CRLF line endings are accepted.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (blankOrComment(line)) continue;
    std::string why;
    bool ok;
    if (sawFormat) {
      ok = parseLine(line, tree, &current, &why);
    } else {
      // The first line that is neither blank nor a comment must equal the format line exactly. On
      // a match the reason is never used, and a text of blanks never reaches this and parses as
      // empty.
      ok = sawFormat = line == kFormatLine;
      why = "not a registry file (no format line)";
    }
    if (!ok) {
      *error = "line " + std::to_string(lineNo) + ": " + why;
      return false;
    }
  }
  return true;
}

}  // namespace veld::com
