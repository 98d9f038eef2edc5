/*
 * Wraps libxml2 parsing and tree lookups for the online answers. read produces an owned Doc or a
 * reason. The lookups accept a null node and give null or an empty string back, so callers can
 * chain them over missing elements without checks.
 */
#include "online/VXXmlTree.h"

#include <libxml/parser.h>

#include <mutex>

namespace VXXmlTree {

void prepareOnMainThread() {
  static std::once_flag once;
  // std::call_once runs xmlInitParser exactly once per process, whichever thread or how many
  // callers get here.
  std::call_once(once, [] { xmlInitParser(); });
}

Doc read(const QByteArray &body, bool recover, QString *error) {
  auto fail = [&](const QString &why) {
    if (error) *error = why;
    return nullptr;
  };
  // An empty body is refused before libxml2 is called.
  if (body.isEmpty()) return fail(QStringLiteral("empty answer"));
  // No XML_PARSE_NOENT, XML_PARSE_DTDLOAD or XML_PARSE_DTDATTR: nothing is substituted or
  // fetched; XML_PARSE_NONET forbids the network to anything libxml2 might still reach for.
  Doc doc(xmlReadMemory(body.constData(), int(body.size()), nullptr, nullptr,
                        XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING |
                            XML_PARSE_NOCDATA | (recover ? XML_PARSE_RECOVER : 0)));
  // Recover mode can return a document that has no root element, so both cases are refused alike.
  if (!doc || !xmlDocGetRootElement(doc.get()))
    return fail(QStringLiteral("the answer is not well-formed XML"));
  // Checked after parsing, so any DOCTYPE, internal or external, fails the whole read even when
  // the tree itself was fine.
  if (doc->intSubset || doc->extSubset)
    return fail(QStringLiteral("the answer carries a document type declaration"));
  return doc;
}

bool named(const xmlNode *node, const char *name) {
  // Matches elements only, never text or comments. node->name is the local name, which is why a
  // namespace prefix does not matter.
  return node && node->type == XML_ELEMENT_NODE && xmlStrcmp(node->name, BAD_CAST name) == 0;
}

const xmlNode *child(const xmlNode *parent, const char *name) {
  // Only the first match is returned; eachChild visits them all.
  for (const xmlNode *c = parent ? parent->children : nullptr; c; c = c->next)
    if (named(c, name)) return c;
  return nullptr;
}

// Only direct text and CDATA children count; nested elements are skipped. For example, "<t> A
// <b>x</b> B </t>" gives "A  B".
QString text(const xmlNode *node) {
  QByteArray bytes;
  for (const xmlNode *c = node ? node->children : nullptr; c; c = c->next)
    if ((c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) && c->content)
      bytes += reinterpret_cast<const char *>(c->content);
  return QString::fromUtf8(bytes).trimmed();
}

QString childText(const xmlNode *parent, const char *name) {
  return text(child(parent, name));
}

// Answers the first attribute with that name, built from its text children. A missing attribute
// and an empty one both give an empty string.
QString attr(const xmlNode *node, const char *name) {
  for (const xmlAttr *a = node ? node->properties : nullptr; a; a = a->next) {
    if (xmlStrcmp(a->name, BAD_CAST name) != 0) continue;
    QByteArray bytes;
    for (const xmlNode *c = a->children; c; c = c->next)
      if (c->type == XML_TEXT_NODE && c->content)
        bytes += reinterpret_cast<const char *>(c->content);
    return QString::fromUtf8(bytes);
  }
  return {};
}

}  // namespace VXXmlTree
