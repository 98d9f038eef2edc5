/*
 * Lets the user edit one of the three lists of the shared VXItemsListCustomMgr as plain text, one
 * entry per line, picking the list with a combo box. Switching the combo reloads the text view
 * from the manager without saving anything. Only commitEditing stores the text, and only into the
 * list selected at that moment; when the lines differ, it posts a change notification named by
 * listTypeName. Indexes 0, 1 and 2 mean genres, moods and media kinds in listAt, setListAt,
 * listTypeName and the combo's item order, so all four must change together.
 */
#include "prefs/VXCustomListViewCtl.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "platform/Localizer.h"
#include "platform/NotificationCenter.h"
#include "prefs/VXItemsListCustomMgr.h"

const QString VXCustomListViewCtl::Identifier = QStringLiteral("CustomListSetting");
const QString VXCustomListViewCtl::Label = QStringLiteral("Custom Lists");
const QString VXCustomListViewCtl::ImageName = QStringLiteral("if_th-list_173113");

namespace {

// Any index outside 0 to 2, such as -1 for an empty combo, gives an empty list.
QStringList listAt(int index) {
  VXItemsListCustomMgr &mgr = VXItemsListCustomMgr::sharedMgr();
  switch (index) {
    case 0:
      return mgr.aryGenres();
    case 1:
      return mgr.aryMood();
    case 2:
      return mgr.aryMediaKind();
    default:
      return {};
  }
}

void setListAt(int index, const QStringList &items) {
  VXItemsListCustomMgr &mgr = VXItemsListCustomMgr::sharedMgr();
  if (index == 0) mgr.setAryGenres(items);
  if (index == 1) mgr.setAryMood(items);
  if (index == 2) mgr.setAryMediaKind(items);
}

}  // namespace

VXCustomListViewCtl::VXCustomListViewCtl(QWidget *parent) : VXPreferencePane(parent) {
  setObjectName(Identifier);
  setWindowTitle(Localizer::tr(Label));
  pbtnListType_ = new QComboBox(this);
  pbtnListType_->addItems({Localizer::tr(QStringLiteral("CustomListGenres")),
                           Localizer::tr(QStringLiteral("CustomListMoods")),
                           Localizer::tr(QStringLiteral("CustomListMediaKinds"))});
  textView_ = new QPlainTextEdit(this);
  textView_->setLineWrapMode(QPlainTextEdit::NoWrap);

  auto *hint = new QLabel(Localizer::tr(QStringLiteral("CustomListHint")), this);
  hint->setWordWrap(true);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(pbtnListType_);
  layout->addWidget(textView_, 1);
  layout->addWidget(hint);

  // Each change of list replaces the text view's contents, so text typed for the previous list and
  // not yet committed is not stored.
  connect(pbtnListType_, &QComboBox::currentIndexChanged, this, &VXCustomListViewCtl::pbtnClicked);
  // Fills the text view for the initial index 0.
  pbtnClicked();
}

QString VXCustomListViewCtl::paneLabel() const {
  return Localizer::tr(Label);
}

QString VXCustomListViewCtl::listTypeName(int index) {
  switch (index) {
    case 0:
      return QStringLiteral("genre");
    case 1:
      return QStringLiteral("mood");
    case 2:
      return QStringLiteral("mediakind");
    default:
      return {};
  }
}

void VXCustomListViewCtl::pbtnClicked() {
  textView_->setPlainText(listAt(pbtnListType_->currentIndex()).join(QLatin1Char('\n')));
}

bool VXCustomListViewCtl::commitEditing() {
  const int index = pbtnListType_->currentIndex();
  const QString name = listTypeName(index);
  if (!name.isEmpty()) {
    // Lines are kept exactly as typed: a trailing line break adds an empty entry.
    const QStringList items = textView_->toPlainText().split(QLatin1Char('\n'));
    // Comparing with the stored list skips the setter and the notification when nothing changed,
    // e.g. the text "Rock\nPop" against a stored {"Rock", "Pop"}.
    if (items != listAt(index)) {
      setListAt(index, items);
      NotificationCenter::defaultCenter().post(VXCustomListItemsChangedNotification, nullptr,
                                               {{VXCustomListNotiUInfoKey, name}});
    }
  }
  // Runs on every commit, even when no list changed or the index had no name.
  VXItemsListCustomMgr::sharedMgr().archiveToLocal();
  return true;
}
