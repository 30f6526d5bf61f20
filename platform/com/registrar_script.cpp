// Registration scripts: splitting into tokens, %NAME% replacement, and the recursive parser.
#include "platform/com/registrar_script.h"

#include "platform/com/registry_tree.h"
#include "platform/com/utf.h"

namespace veld::com {

namespace {

// Turns a registration script into a list of ScriptKey trees in two passes. First, tokenize splits
// the whole text into tokens and expands %NAME% in each token as it is made. Then parseScript
// walks that token list by recursive descent through items and item, with pos_ as the shared
// cursor. The free parseScript runs the two passes in that order on one Parser and skips parsing
// when tokenizing fails. Every failure writes "line N: ..." through error_ and returns false, and
// the caller's vector is assigned only on success.
struct Token {
  std::string text;
  bool quoted = false;
  int line = 0;
  // Quoted tokens never match a keyword, so a quoted 'val', '{' or 'NoRemove' is read as a name.
  bool is(std::string_view word) const { return !quoted && equalsNoCase(text, word); }
};

class Parser {
 public:
  Parser(const ScriptReplacements& replacements, std::string* error)
      : replacements_(replacements), error_(error) {}

  bool tokenize(std::string_view text);
  bool parseScript(std::vector<ScriptKey>* keys);

 private:
  bool fail(int line, const std::string& why) {
    *error_ = "line " + std::to_string(line) + ": " + why;
    return false;
  }
  bool replace(Token* token);
  bool atEnd() const { return pos_ >= tokens_.size(); }
  // Past the last token, errors report lastLine_, the line where the last token ended, so "missing
  // '}'" points at the end of the script.
  int line() const { return atEnd() ? lastLine_ : tokens_[pos_].line; }
  bool accept(std::string_view word) {
    if (atEnd() || !tokens_[pos_].is(word)) return false;
    ++pos_;
    return true;
  }
  bool expect(std::string_view word) {
    // fail always returns false, so expect yields true only when the keyword was consumed.
    return accept(word) || fail(line(), "expected '" + std::string(word) + "'");
  }
  bool name(std::string* out);
  bool stringValue(std::string* out);
  ScriptFlag flag();
  bool items(ScriptKey* key);
  bool item(ScriptKey* parent);

  // Held by reference: the map must outlive the Parser.
  const ScriptReplacements& replacements_;
  std::string* error_;
  std::vector<Token> tokens_;
  size_t pos_ = 0;
  int lastLine_ = 1;
};

bool Parser::tokenize(std::string_view text) {
  int line = 1;
  size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    // Lines are counted before the white-space skip, so every newline outside quotes advances the
    // count.
    if (c == '\n') ++line;
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      ++i;
      continue;
    }
    Token t;
    t.line = line;
    // Inside quotes, a doubled quote yields one quote and a single quote ends the token; for
    // example 'it''s' gives it's.
    if (c == '\'') {
      t.quoted = true;
      for (++i;; ++i) {
        if (i >= text.size()) return fail(t.line, "unterminated quoted text");
        // A newline inside quotes is kept in the text and still advances the line count for later
        // tokens.
        if (text[i] == '\n') ++line;
        if (text[i] != '\'') {
          t.text.push_back(text[i]);
        } else if (i + 1 < text.size() && text[i + 1] == '\'') {
          t.text.push_back('\'');
          ++i;
        } else {
          ++i;
          break;
        }
      }
    } else {
      // An unquoted token ends only at white space or a quote, so abc'def' gives two tokens, and
      // name=value written without spaces stays one token.
      size_t end = text.find_first_of(" \t\r\n'", i);
      if (end == std::string_view::npos) end = text.size();
      t.text = std::string(text.substr(i, end - i));
      i = end;
    }
    // Replacement runs on each finished token, quoted or not, so replaced text holding spaces or
    // quotes stays inside that one token.
    if (!replace(&t)) return false;
    tokens_.push_back(std::move(t));
    lastLine_ = line;
  }
  return true;
}

bool Parser::replace(Token* token) {
  std::string out;
  const std::string& in = token->text;
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] != '%') {
      out.push_back(in[i]);
      continue;
    }
    // The first '%' after this one closes the name. %% gives an empty name and so a literal
    // percent. Names are folded before lookup because the map keys are stored folded; for example,
    // with {"module": "/lib/a.so"}, "%MODULE%" becomes "/lib/a.so".
    size_t close = in.find('%', i + 1);
    if (close == std::string::npos) return fail(token->line, "'%' without its closing '%'");
    std::string var = in.substr(i + 1, close - i - 1);
    if (var.empty()) {
      out.push_back('%');
    } else {
      auto it = replacements_.find(foldAscii(var));
      if (it == replacements_.end()) return fail(token->line, "unknown replacement %" + var + "%");
      out += it->second;
    }
    // The loop resumes after the closing '%', and the replaced text is never rescanned, so a '%'
    // inside a replacement is not expanded again.
    i = close;
  }
  token->text = std::move(out);
  return true;
}

bool Parser::name(std::string* out) {
  if (atEnd()) return fail(line(), "expected a key name");
  const Token& t = tokens_[pos_];
  // Unquoted structural tokens cannot be names, but quoted ones can.
  if (!t.quoted && (t.text == "{" || t.text == "}" || t.text == "="))
    return fail(t.line, "expected a key name");
  *out = t.text;
  ++pos_;
  return true;
}

bool Parser::stringValue(std::string* out) {
  if (!expect("=")) return false;
  // The type must be an unquoted token; accept matches "s" or "S".
  if (atEnd() || tokens_[pos_].quoted) return fail(line(), "expected a value type");
  if (!accept("s")) return fail(line(), "unsupported value type '" + tokens_[pos_].text + "' (only s)");
  if (atEnd()) return fail(line(), "expected a value");
  *out = tokens_[pos_++].text;
  return true;
}

ScriptFlag Parser::flag() {
  // At most one flag is read; when none matches, no token is consumed and none is returned.
  if (accept("NoRemove")) return ScriptFlag::noRemove;
  if (accept("ForceRemove")) return ScriptFlag::forceRemove;
  if (accept("Delete")) return ScriptFlag::remove;
  return ScriptFlag::none;
}

bool Parser::items(ScriptKey* key) {
  if (!expect("{")) return false;
  // The closing brace is tested first, so running out of tokens inside a block reports "missing
  // '}'" at the last line.
  while (!accept("}")) {
    if (atEnd()) return fail(line(), "missing '}'");
    if (!item(key)) return false;
  }
  return true;
}

bool Parser::item(ScriptKey* parent) {
  if (accept("val")) {
    std::pair<std::string, std::string> value;
    // The line is taken before name consumes the token, so the error points at the name itself.
    int valueLine = line();
    if (!name(&value.first)) return false;
    if (value.first.empty() || !RegistryTree::validName(value.first)) {
      return fail(valueLine, "value name '" + value.first + "' is not valid");
    }
    if (!stringValue(&value.second)) return false;
    parent->values.push_back(std::move(value));
    return true;
  }
  ScriptKey key;
  // Recorded before the flag is read, so it is the line of the flag, or of the name when there is
  // no flag.
  key.line = line();
  key.flag = flag();
  if (!name(&key.name)) return false;
  std::vector<std::string_view> parts;
  // A key name may be a whole path such as "CLSID\X\InprocServer32"; an empty name, an empty
  // component ("a\\b") or a trailing backslash is rejected.
  if (!RegistryTree::splitPath(key.name, &parts) || parts.empty()) {
    return fail(key.line, "key name '" + key.name + "' is not a valid registry path");
  }
  // The default value and the block are both optional; a key with neither still goes into the
  // tree.
  if (!atEnd() && tokens_[pos_].is("=")) {
    key.defaultValue.emplace();
    if (!stringValue(&*key.defaultValue)) return false;
  }
  // items runs only when the next token is '{'; if it fails, the partly built key is discarded.
  if (!atEnd() && tokens_[pos_].is("{") && !items(&key)) return false;
  parent->subkeys.push_back(std::move(key));
  return true;
}

bool Parser::parseScript(std::vector<ScriptKey>* keys) {
  // All root blocks fill this one ScriptKey, so items from several HKCR blocks end up in one list,
  // in script order.
  ScriptKey root;
  while (!atEnd()) {
    flag();  // a flag on the root changes nothing: the root is never removed
    std::string rootName;
    int rootLine = line();
    if (!name(&rootName)) return false;
    // The comparison ignores case, and a quoted root name is accepted too.
    if (!equalsNoCase(rootName, "HKCR") && !equalsNoCase(rootName, "HKEY_CLASSES_ROOT")) {
      return fail(rootLine, "root '" + rootName + "' is not HKEY_CLASSES_ROOT");
    }
    if (!items(&root)) return false;
    // Checked after each block, so a 'val' directly under the root fails with the root's line.
    if (!root.values.empty()) return fail(rootLine, "values cannot be set on the root");
  }
  *keys = std::move(root.subkeys);
  return true;
}

}  // namespace

bool parseScript(std::string_view text, const ScriptReplacements& replacements, std::vector<ScriptKey>* keys,
                 std::string* error) {
  Parser parser(replacements, error);
  // The && keeps parseScript from running on a token list that tokenize left incomplete.
  return parser.tokenize(text) && parser.parseScript(keys);
}

}  // namespace veld::com
