/*
 * Implements JsonWriter's streaming output. hasItems_ holds one flag per open object or array,
 * recording whether anything has been written inside it yet. newItem uses the top flag to choose
 * between ",\n" and "\n" and indents two spaces per open level. close puts the bracket on its own
 * line only for non-empty containers, so empty ones come out as {} or []. key sets afterKey_ so
 * that the next value stays on the key's line instead of starting a new item.
 */
#include "cli/JsonWriter.h"

#include <QLocale>

namespace {

void appendQuoted(QByteArray &out, const QByteArray &utf8) {
  static const char hex[] = "0123456789abcdef";
  out += '"';
  qsizetype run = 0;  // start of the bytes not yet copied
  for (qsizetype i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(utf8.constData() + run, i - run);
    run = i + 1;
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        out += "\\u00";
        out += hex[c >> 4];
        out += hex[c & 15];
    }
  }
  out.append(utf8.constData() + run, utf8.size() - run);
  out += '"';
}

}  // namespace

void JsonWriter::newItem() {
  // Outside any container there is no separator or indent, so a top-level value starts right where
  // the buffer ends.
  if (hasItems_.isEmpty()) return;
  out_ += hasItems_.last() ? ",\n" : "\n";
  hasItems_.last() = true;
  // The indent is counted with the current level still open. Members of the top-level array get
  // two spaces, and members of an object inside it get four.
  out_ += QByteArray(2 * hasItems_.size(), ' ');
}

void JsonWriter::beforeValue() {
  // A member's value follows its key on the same line; an array's item starts a line.
  if (afterKey_)
    afterKey_ = false;
  else
    newItem();
}

void JsonWriter::open(char bracket) {
  beforeValue();
  out_ += bracket;
  hasItems_.append(false);
}

void JsonWriter::close(char bracket) {
  // The closing indent uses the depth after popping, so the bracket lines up with the line that
  // opened it.
  const bool items = hasItems_.takeLast();
  if (items) {
    out_ += '\n';
    out_ += QByteArray(2 * hasItems_.size(), ' ');
  }
  out_ += bracket;
}

void JsonWriter::beginObject() {
  open('{');
}
void JsonWriter::endObject() {
  close('}');
}
void JsonWriter::beginArray() {
  open('[');
}
void JsonWriter::endArray() {
  close(']');
}

void JsonWriter::key(const char *latin1) {
  newItem();
  appendQuoted(out_, QByteArray(latin1));
  out_ += ": ";
  afterKey_ = true;
}

void JsonWriter::key(const QString &name) {
  newItem();
  appendQuoted(out_, name.toUtf8());
  out_ += ": ";
  afterKey_ = true;
}

void JsonWriter::value(const QString &text) {
  beforeValue();
  appendQuoted(out_, text.toUtf8());
}

void JsonWriter::value(qint64 number) {
  beforeValue();
  out_ += QByteArray::number(number);
}

void JsonWriter::value(double number) {
  beforeValue();
  // As Qt's own JSON writer spells numbers; JSON has no infinities or NaN.
  if (qIsFinite(number))
    out_ += QByteArray::number(number, 'g', QLocale::FloatingPointShortest);
  else
    out_ += "null";
}

void JsonWriter::value(bool yes) {
  beforeValue();
  out_ += yes ? "true" : "false";
}

void JsonWriter::null() {
  beforeValue();
  out_ += "null";
}

void JsonWriter::stringOrNull(const QString &text) {
  if (text.isNull())
    null();
  else
    value(text);
}
