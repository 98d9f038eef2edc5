#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Writes indented JSON straight into a byte buffer, two spaces a level, in the order the
// caller gives: the command line streams its result one file at a time, so it cannot build
// a document first. The caller may take and clear the buffer between values.
// Strings are written as UTF-8; a lone surrogate (a raw file-name byte) becomes U+FFFD.
class JsonWriter {
 public:
  explicit JsonWriter(QByteArray &out) : out_(out) {}

  void beginObject();
  void endObject();
  void beginArray();
  void endArray();
  // Starts a member of the current object.
  void key(const char *latin1);
  void key(const QString &name);

  void value(const QString &text);
  void value(qint64 number);
  void value(int number) { value(qint64(number)); }
  void value(double number);
  void value(bool yes);
  void null();
  // A string, or null for a null QString.
  void stringOrNull(const QString &text);

 private:
  void beforeValue();
  void newItem();
  void open(char bracket);
  void close(char bracket);

  QByteArray &out_;
  QList<bool> hasItems_;  // per open object or array
  bool afterKey_ = false;
};
