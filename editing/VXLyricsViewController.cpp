/*
 * Shows and edits the pane file's lyrics as plain text and builds lyric search addresses from a
 * fixed table of sites. The constructor builds the widgets, restores the stored alignment through
 * aligenDown and fills the text with refreshViewCtl, and flushWithAudioItem refills it for each
 * new file. Edits set bEdited_ through textDidChange, and serializeToAudioItem writes the text
 * back only when that flag is set, while getApplyAllItems reads the lyric from the file itself.
 * The search button and the site pop-up both lead to searchLyricDown, which hands the built
 * address to the desktop browser.
 */
#include "editing/VXLyricsViewController.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "editing/VXApplyAllHelper.h"
#include "platform/Desktop.h"
#include "platform/Localizer.h"
#include "platform/UserDefaults.h"

// Key under which aligenDown stores the segment index and from which the constructor reads it
// back.
const QString VXLyricsViewController::LyricAligenKey = QStringLiteral("LyricAligenKey");

namespace {

// Segment 1, centred, used when nothing is stored or the stored index lies outside 0 to 2.
constexpr int kDefaultAlignment = 1;

// Maps a segment index to a text alignment: 0 is left, 2 is right, and every other value, 1
// included, is centred.
Qt::Alignment alignmentOf(int segment) {
  switch (segment) {
    case 0:
      return Qt::AlignLeft;
    case 2:
      return Qt::AlignRight;
    default:
      return Qt::AlignHCenter;
  }
}

}  // namespace

const QList<VXLyricsViewController::LyricSite> &VXLyricsViewController::lyricSites() {
  // Every site is reached over HTTPS. The lyrics wiki closed in 2020; for the fourth
  // pattern no live site is known. Both stay in the table so the indexes keep their sites.
  static const QList<LyricSite> sites{
      {QStringLiteral("LyricWiki"), QString(), QStringLiteral("/%@:%@")},
      {QStringLiteral("Lyrics.com"), QStringLiteral("www.lyrics.com"),
       QStringLiteral("/search.php?keyword=%@+%@&what=all")},
      {QStringLiteral("AZLyrics"), QStringLiteral("search.azlyrics.com"),
       QStringLiteral("/search.php?q=%@+%@")},
      {QStringLiteral("Genius"), QStringLiteral("genius.com"), QStringLiteral("/search?q=%@+%@")},
      {QStringLiteral("Lyrics search"), QString(),
       QStringLiteral("/search.php?category=artisttitle&search=%@+%@")},
      {QStringLiteral("SongLyrics"), QStringLiteral("www.songlyrics.com"),
       QStringLiteral("/index.php?section=search&searchW=%@+%@")},
  };
  // The table is built once, on the first call, and shared; its indexes are what the site pop-up
  // keeps as item data.
  return sites;
}

QUrl VXLyricsViewController::lyricSearchURL(int siteIndex, const QString &artist,
                                            const QString &title) {
  // An index outside the table yields an empty, invalid QUrl, which searchLyricDown then declines
  // to open.
  if (siteIndex < 0 || siteIndex >= lyricSites().size()) return {};
  const LyricSite &site = lyricSites().at(siteIndex);
  // A site without a host also returns an invalid URL, rather than an address with no host.
  if (site.host.isEmpty()) return {};
  // Each argument is escaped on its own: "&", "+", "?", "/" and ":" inside a name are
  // text, not separators of the address.
  const QByteArray args[] = {QUrl::toPercentEncoding(artist), QUrl::toPercentEncoding(title)};
  // The patterns shown are plain ASCII and the escaped arguments are ASCII too, so the whole
  // address can be parsed strictly.
  QByteArray path = site.pattern.toLatin1();
  qsizetype from = 0;
  for (const QByteArray &arg : args) {
    // Each pass fills the next "%@" with the next argument, and a pattern with fewer placeholders
    // leaves the remaining arguments unused. Example: site 3 with artist "AC/DC" and title "Back"
    // gives "/search?q=AC%2FDC+Back".
    const qsizetype at = path.indexOf("%@", from);
    if (at < 0) break;
    path.replace(at, 2, arg);
    from = at + arg.size();  // an escaped argument never holds "%@", but start past it
  }
  // StrictMode makes a malformed result an invalid URL instead of a repaired one.
  return QUrl::fromEncoded("https://" + site.host.toLatin1() + path, QUrl::StrictMode);
}

VXLyricsViewController::VXLyricsViewController(QWidget *parent) : VXBaseTabItemViewCtl(parent) {
  buildUi();
  // The alignment chosen last, applied (and stored) as if chosen now.
  UserDefaults &defaults = UserDefaults::standard();
  const QVariant stored = defaults.objectForKey(LyricAligenKey);
  // isValid tells a missing key apart from a stored 0, so only a missing key takes the default.
  int segment = stored.isValid() ? int(defaults.integerForKey(LyricAligenKey)) : kDefaultAlignment;
  // Example: a stored 7 is out of range and becomes 1, centred.
  if (segment < 0 || segment > 2) segment = kDefaultAlignment;
  // setChecked marks the button without emitting idClicked, so aligenDown is called directly to
  // apply the segment and store it.
  alignSegment(segment)->setChecked(true);
  aligenDown(segment);
  // Fills the text for whatever file the pane holds, which may be none.
  refreshViewCtl();
}

void VXLyricsViewController::buildUi() {
  txtContent_ = new QTextEdit(this);
  // Rich text is refused, so pasted text stays plain, like the lyric string that
  // serializeToAudioItem stores.
  txtContent_->setAcceptRichText(false);
  QFont font = txtContent_->font();
  font.setPointSize(13);
  txtContent_->setFont(font);
  // textChanged also fires for the setPlainText in refreshViewCtl; textDidChange tells the two
  // apart through bRefreshing_.
  connect(txtContent_, &QTextEdit::textChanged, this, &VXLyricsViewController::textDidChange);

  ctlAligen_ = new QButtonGroup(this);
  // Exclusive: at most one segment is checked, and that one is what selectedAlignSegment reports.
  ctlAligen_->setExclusive(true);
  const struct {
    const char *icon;
    const char *tip;
  } segments[] = {{"format-justify-left", "Align Left"},
                  {"format-justify-center", "Center"},
                  {"format-justify-right", "Align Right"}};
  auto *alignBox = new QHBoxLayout;
  alignBox->setSpacing(0);
  for (int i = 0; i < 3; ++i) {
    auto *button = new QToolButton(this);
    button->setCheckable(true);
    button->setIcon(QIcon::fromTheme(QLatin1String(segments[i].icon)));
    // Each button gets one letter of the string as its text, in segment order 0 to 2.
    button->setText(QStringLiteral("LCR").mid(i, 1));
    button->setToolTip(Localizer::tr(QLatin1String(segments[i].tip)));
    // The button's id is its segment index, which idClicked passes to aligenDown and checkedId
    // returns.
    ctlAligen_->addButton(button, i);
    alignBox->addWidget(button);
  }
  connect(ctlAligen_, &QButtonGroup::idClicked, this, &VXLyricsViewController::aligenDown);

  lblSearch_ = new QLabel(Localizer::tr(QStringLiteral("Search lyrics on")), this);
  pBtnSites_ = new QComboBox(this);
  // Only sites with a host are offered. Each item's data is its table index, so a pop-up position
  // can differ from the index, and selectSite and searchLyricDown go through the data.
  for (int i = 0; i < lyricSites().size(); ++i)
    if (!lyricSites().at(i).host.isEmpty()) pBtnSites_->addItem(lyricSites().at(i).title, i);
  btnSearch_ = new QToolButton(this);
  btnSearch_->setIcon(QIcon::fromTheme(QStringLiteral("edit-find")));
  btnSearch_->setText(Localizer::tr(QStringLiteral("Search")));
  btnSearch_->setToolTip(Localizer::tr(QStringLiteral("Search the lyrics in the web browser")));
  connect(btnSearch_, &QToolButton::clicked, this, &VXLyricsViewController::searchLyricDown);
  // activated fires on the user's choice of a site, so picking a site searches right away, as the
  // button does.
  connect(pBtnSites_, &QComboBox::activated, this, &VXLyricsViewController::searchLyricDown);
  btnLrcDownload_ = new QToolButton(this);
  btnLrcDownload_->setIcon(QIcon::fromTheme(QStringLiteral("download")));
  btnLrcDownload_->setText(Localizer::tr(QStringLiteral("Download")));
  btnLrcDownload_->setToolTip(Localizer::tr(QStringLiteral("Download Lyrics for Current File")));
  connect(btnLrcDownload_, &QToolButton::clicked, this,
          &VXLyricsViewController::downloadLyricsRequested);
  btnLrcSetting_ = new QToolButton(this);
  btnLrcSetting_->setIcon(QIcon::fromTheme(QStringLiteral("preferences-system")));
  btnLrcSetting_->setText(Localizer::tr(QStringLiteral("Settings")));
  btnLrcSetting_->setToolTip(Localizer::tr(QStringLiteral("Lyrics Settings")));
  connect(btnLrcSetting_, &QToolButton::clicked, this,
          &VXLyricsViewController::lyricsettingsClicked);

  chkApplyAll_ = new QCheckBox(Localizer::tr(QStringLiteral("Apply to all")), this);
  // clicked is not emitted by setChecked, so the unchecking in refreshViewCtl does not reach
  // saveAllChkDown.
  connect(chkApplyAll_, &QCheckBox::clicked, this, [this] { saveAllChkDown(chkApplyAll_); });

  auto *top = new QHBoxLayout;
  top->addLayout(alignBox);
  top->addStretch(1);
  top->addWidget(lblSearch_);
  top->addWidget(pBtnSites_);
  top->addWidget(btnSearch_);
  auto *bottom = new QHBoxLayout;
  bottom->addWidget(chkApplyAll_);
  bottom->addStretch(1);
  bottom->addWidget(btnLrcDownload_);
  bottom->addWidget(btnLrcSetting_);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(txtContent_, 1);
  layout->addLayout(bottom);
}

QToolButton *VXLyricsViewController::alignSegment(int index) const {
  // Gives null for an id the group does not hold, that is anything outside 0 to 2.
  return static_cast<QToolButton *>(ctlAligen_->button(index));
}

int VXLyricsViewController::selectedAlignSegment() const {
  // checkedId gives -1 when no segment is checked.
  return ctlAligen_->checkedId();
}

bool VXLyricsViewController::selectSite(int siteIndex) {
  // The table index is looked up among the item data, because sites without a host take no place
  // in the pop-up; index 0, for example, is not offered and gives false.
  const int at = pBtnSites_->findData(siteIndex);
  if (at < 0) return false;
  pBtnSites_->setCurrentIndex(at);
  return true;
}

QList<QWidget *> VXLyricsViewController::lyricControls() const {
  return {btnLrcSetting_, btnLrcDownload_, lblSearch_, pBtnSites_, btnSearch_};
}

// --- pane protocol ---

void VXLyricsViewController::flushWithAudioItem(const QMKAudioFilePtr &file) {
  VXBaseTabItemViewCtl::flushWithAudioItem(file);
  // The base class is handed the file first, and refreshViewCtl reads it back through audioFile().
  refreshViewCtl();
}

void VXLyricsViewController::refreshViewCtl() {
  const QMKAudioFilePtr file = audioFile();
  // bRefreshing_ brackets setPlainText, so the textChanged it emits is not taken for the user's
  // edit.
  bRefreshing_ = true;
  txtContent_->setPlainText(file ? file->lyric() : QString());
  bRefreshing_ = false;
  // Reset after the fill: each newly shown file starts unedited, whatever the previous one's state
  // was.
  bEdited_ = false;
  // The online configuration's experimental flag answers true in every case, so the lyric
  // controls are always offered.
  for (QWidget *control : lyricControls()) control->setVisible(true);
  // Apply to all is cleared on every refresh and can be ticked only while a file is shown.
  chkApplyAll_->setChecked(false);
  chkApplyAll_->setEnabled(file != nullptr);
}

void VXLyricsViewController::serializeToAudioItem() {
  const QMKAudioFilePtr file = audioFile();
  // With no file there is nothing to write to.
  if (!file) return;
  if (bEdited_) {
    file->setLyric(txtContent_->toPlainText());
  } else if (file->lyric().isNull()) {
    // Shown without lyrics: the file now holds empty ones, which no save tells apart.
    file->setLyric(QStringLiteral(""));
  }
  // Text the user did not edit stays the file's own: the text view would hand it back with
  // its line breaks and spaces normalised, and lyrics changed elsewhere meanwhile would go.
}

VXApplyAllItems VXLyricsViewController::getApplyAllItems() {
  const QMKAudioFilePtr file = audioFile();
  // The items come from the file's lyric, not from the text view, so an edit takes part only once
  // serializeToAudioItem has written it. An unticked box or no file yields no items.
  if (!chkApplyAll_->isChecked() || !file) return {};
  const QString lyric = file->lyric();
  // A null lyric becomes a removal of the field on the other files; any other value, even an empty
  // one, is copied as text.
  if (lyric.isNull()) return {VXApplyAllItem::removal(QMKField::LRC)};
  return {VXApplyAllItem::text(QMKField::LRC, lyric)};
}

// --- actions ---

void VXLyricsViewController::textDidChange() {
  if (bRefreshing_) return;
  bEdited_ = true;
  // The file is marked modified on the first keystroke, before its lyric is changed.
  if (const QMKAudioFilePtr file = audioFile()) file->setStatus(QMKAudioFile::Modified);
}

void VXLyricsViewController::aligenDown(int segment) {
  // Ids outside the three segments are ignored, and nothing is stored for them.
  if (segment < 0 || segment > 2) return;
  // The alignment goes into the document's default text option, which applies to paragraphs that
  // carry no alignment of their own.
  QTextOption option = txtContent_->document()->defaultTextOption();
  option.setAlignment(alignmentOf(segment));
  txtContent_->document()->setDefaultTextOption(option);
  // Stored on every call, including the one from the constructor.
  UserDefaults::standard().setInteger(segment, LyricAligenKey);
}

void VXLyricsViewController::searchLyricDown() {
  const QMKAudioFilePtr file = audioFile();
  if (!file) return;
  // A null artist is passed as empty, so the artist placeholder is filled with nothing.
  const QString artist = file->artist().isNull() ? QStringLiteral("") : file->artist();
  QString title = file->title();
  // A file without a title is searched for by its file name without the extension.
  if (title.isEmpty()) title = VXApplyAllHelper::fileNameWithoutExtension(*file);
  // currentData is the table index, not the position in the pop-up.
  const QUrl url = lyricSearchURL(pBtnSites_->currentData().toInt(), artist, title);
  // An invalid URL, from an unknown site or one without a host, opens nothing.
  if (url.isValid()) Desktop::shared().openURL(url);
}

void VXLyricsViewController::lyricsettingsClicked() {
  emit preferencesRequested(1);
}
