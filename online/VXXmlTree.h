#pragma once

#include <libxml/tree.h>

#include <QByteArray>
#include <QString>
#include <memory>

// Reading the online services' XML answers with libxml2, set so that an answer cannot reach
// the network, load a DTD or expand entities: a document with a document type declaration
// is refused outright, since no service here sends one and it is the only way in for entity
// tricks. Element names are matched without their namespace.
namespace VXXmlTree {

struct DocDeleter {
  void operator()(xmlDoc *doc) const { xmlFreeDoc(doc); }
};
using Doc = std::unique_ptr<xmlDoc, DocDeleter>;

// Sets the parser up. Called on the main thread before a worker parses: libxml2 takes the
// thread that sets it up for the main one and keeps state for every other thread, which the
// real main thread would never free.
void prepareOnMainThread();

// The tree of body, or null with the reason. recover reads what it can of markup that is not
// well formed (servers that send such).
Doc read(const QByteArray &body, bool recover, QString *error = nullptr);

bool named(const xmlNode *node, const char *name);
const xmlNode *child(const xmlNode *parent, const char *name);
template <typename F>
void eachChild(const xmlNode *parent, const char *name, F &&f) {
  for (const xmlNode *c = parent ? parent->children : nullptr; c; c = c->next)
    if (named(c, name)) f(c);
}
// The element's own text and CDATA, trimmed; entity references are not followed.
QString text(const xmlNode *node);
QString childText(const xmlNode *parent, const char *name);
QString attr(const xmlNode *node, const char *name);

}  // namespace VXXmlTree
