// Where objtool's history and restore write their lines: its standard
// streams, or the text of the web page's reply. Kept apart from the C++
// streams, which the browser's build does without (they are a large part
// of its download).
#pragma once

#include <string>

class TextOut {
 public:
  virtual void Write(const std::string& text) = 0;

 protected:
  ~TextOut() = default;
};

inline TextOut& operator<<(TextOut& out, const std::string& text) {
  out.Write(text);
  return out;
}
inline TextOut& operator<<(TextOut& out, const char* text) {
  out.Write(text);
  return out;
}
inline TextOut& operator<<(TextOut& out, char c) {
  out.Write(std::string(1, c));
  return out;
}

// The lines gathered into one text.
class TextGathered final : public TextOut {
 public:
  void Write(const std::string& text) override { text_ += text; }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};
