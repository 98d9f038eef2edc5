/*
 * Checks how VXOpenURLRequest reads an open-request URL. queryDictionary percent-decodes each pair
 * and accepts both '&' and ';' as separators. It splits a pair at its first '=', keeps '+' as a
 * literal character, and lets a repeated key keep its last value. pathOf gives a path only for the
 * editor's scheme, matched regardless of case.
 */
#include <gtest/gtest.h>

#include "app/VXOpenURLRequest.h"
#include "platform/FileNames.h"

TEST(OpenURLRequest, QueryParsing) {
  struct Case {
    const char *url;
    QVariantMap query;
  };
  // "flag&&path=" shows that a key without '=' maps to an empty value and that the empty pair
  // between the two '&' is skipped.
  const Case cases[] = {
      {"quillmark://open?path=/music/a.mp3", {{"path", "/music/a.mp3"}}},
      {"quillmark://open?path=%2Fm%C3%BCsic%2Fa%20b.mp3", {{"path", "/müsic/a b.mp3"}}},
      {"quillmark://open?a=1&path=/x;b=2", {{"a", "1"}, {"path", "/x"}, {"b", "2"}}},
      {"quillmark://open?path=/a=b.mp3", {{"path", "/a=b.mp3"}}},
      {"quillmark://open?path=/a+b.mp3", {{"path", "/a+b.mp3"}}},
      {"quillmark://open?path=%26%3B", {{"path", "&;"}}},
      {"quillmark://open?flag&&path=", {{"flag", ""}, {"path", ""}}},
      {"quillmark://open?path=1&path=2", {{"path", "2"}}},
      {"quillmark://open", {}},
      {"quillmark://open?", {}},
  };
  for (const Case &c : cases)
    EXPECT_EQ(VXOpenURLRequest::queryDictionary(QString::fromUtf8(c.url)), c.query) << c.url;
}

TEST(OpenURLRequest, PathOnlyFromTheEditorsScheme) {
  EXPECT_EQ(VXOpenURLRequest::pathOf("QuillMark://open?path=/a.mp3"), "/a.mp3");
  EXPECT_EQ(VXOpenURLRequest::pathOf("https://example.org/?path=/a.mp3"), QString());
  EXPECT_EQ(VXOpenURLRequest::pathOf("not a url"), QString());
  // A name whose bytes are not UTF-8 keeps them.
  const QString latin1 = VXOpenURLRequest::pathOf("quillmark://open?path=/caf%E9.mp3");
  // A percent-escaped byte that is not valid UTF-8 survives: FileNames::encode turns the returned
  // string back into the single byte E9.
  EXPECT_EQ(FileNames::encode(latin1), QByteArray("/caf\xE9.mp3"));
}
