#include "tagmodel/QMKXiphPictures.h"

#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/xiphcomment.h>

#include <cstring>
#include <vector>

#include "tagmodel/QMKTagLibString.h"

namespace QMKXiphPictures {

namespace {

bool sameBytes(const TagLib::ByteVector &a, const QByteArray &b) {
  return qsizetype(a.size()) == b.size() &&
         std::memcmp(a.data(), b.constData(), size_t(b.size())) == 0;
}

QByteArray originalBytes(const Artwork &image) {
  return image.hasOriginalData() ? image.data() : QByteArray();
}

template <class Owner>
void writeInto(Owner *owner, const QMKArtworkList &images, QList<QByteArray> *stored) {
  stored->clear();
  // Plain pointers, and no copy of the owner's list kept: a comment hands out its own list,
  // whose copies would delete the pictures once the comment's list changes.
  std::vector<TagLib::FLAC::Picture *> blocks;
  {
    const TagLib::List<TagLib::FLAC::Picture *> listed = owner->pictureList();
    blocks.assign(listed.begin(), listed.end());
  }

  // Each picture keeps the first unused structure holding its bytes.
  std::vector<int> match(size_t(images.size()), -1);
  std::vector<bool> used(blocks.size(), false);
  bool unchanged = true;
  int last = -1;
  for (int i = 0; i < images.size(); ++i) {
    const QByteArray bytes = originalBytes(images.at(i));
    for (size_t j = 0; !bytes.isEmpty() && j < blocks.size(); ++j) {
      if (used[j] || !sameBytes(blocks[j]->data(), bytes)) continue;
      match[size_t(i)] = int(j);
      used[j] = true;
      break;
    }
    if (match[size_t(i)] <= last) unchanged = false;  // new, or out of order
    last = std::max(last, match[size_t(i)]);
  }
  for (size_t j = 0; unchanged && j < blocks.size(); ++j)
    if (!used[j] && isShown(blocks[j]->data())) unchanged = false;
  for (int i = 0; i < images.size(); ++i) stored->append(QByteArray());
  if (unchanged) return;

  // Kept structures go back in list order as exact copies: the owners' lists delete what
  // leaves them, so the structures themselves cannot be taken out and put back.
  std::vector<TagLib::FLAC::Picture *> copies(blocks.size(), nullptr);
  for (size_t j = 0; j < blocks.size(); ++j) {
    if (used[j]) {
      copies[j] = new TagLib::FLAC::Picture;
      copies[j]->parse(blocks[j]->render());
    }
    if (used[j] || isShown(blocks[j]->data())) owner->removePicture(blocks[j], true);
  }
  for (int i = 0; i < images.size(); ++i) {
    if (match[size_t(i)] >= 0) {
      owner->addPicture(copies[size_t(match[size_t(i)])]);  // the owner takes it
      continue;
    }
    const Artwork &image = images.at(i);
    const QByteArray jpeg = image.encoded(QStringLiteral("jpg"));
    if (jpeg.isEmpty()) continue;  // an empty structure would only be junk
    auto *picture = new TagLib::FLAC::Picture;
    picture->setMimeType("image/jpeg");
    picture->setType(TagLib::FLAC::Picture::FrontCover);
    picture->setWidth(image.size().width());
    picture->setHeight(image.size().height());
    picture->setData(QMKTagLib::toByteVector(jpeg));
    owner->addPicture(picture);  // the owner takes it
    (*stored)[i] = jpeg;
  }
}

}  // namespace

void write(TagLib::FLAC::File *file, const QMKArtworkList &images, QList<QByteArray> *stored) {
  writeInto(file, images, stored);
}

void write(TagLib::Ogg::XiphComment *comment, const QMKArtworkList &images,
           QList<QByteArray> *stored) {
  writeInto(comment, images, stored);
}

bool isShown(const TagLib::ByteVector &data) {
  return !data.isEmpty() && !Artwork::fromData(QMKTagLib::toQByteArray(data)).isNull();
}

}  // namespace QMKXiphPictures
