// Search and sort commands keep their keys between runs: edits of tags and every change of
// the library list must still show in the next search and sort.
#include <QLineEdit>
#include <QMimeData>

#include "LibraryTestSupport.h"
#include "library/MyTableHeaderView.h"
#include "library/VXLibraryTableModel.h"

namespace {

constexpr int kFilename = 0, kTitle = 1, kGenre = 7;
constexpr int kTitleUp = 100, kTitleDown = 101;

}  // namespace

class LibraryKeyCacheTest : public LibraryTest {
 protected:
  QStringList search(int category, const QString &text) {
    lib_->setSearchCategoryFrom(lib_->searchMenuItem(category));
    lib_->searchField()->setText(text);
    lib_->searchKeywordChanged();
    // The positions and the current list must agree.
    const QList<int> &positions = lib_->filteredIndexset();
    EXPECT_EQ(positions.size(), lib_->filteredItems().size());
    for (int k = 0; k < positions.size() && k < lib_->filteredItems().size(); ++k)
      EXPECT_EQ(lib_->aryItems().value(positions[k]), lib_->filteredItems()[k]);
    const QStringList found = names(lib_->filteredItems());
    lib_->searchField()->clear();
    lib_->searchKeywordChanged();
    return found;
  }
  QStringList sorted(int tag) {
    lib_->sortStyleChanged(tag);
    return names(lib_->aryItems());
  }
  QMKAudioFilePtr file(const QString &name) const {
    for (const auto &item : lib_->aryItems())
      if (item->fileName() == name) return item;
    return nullptr;
  }
  void fillTitles(const QStringList &titles) {
    QList<QMap<QString, QString>> fields;
    for (int i = 0; i < titles.size(); ++i) {
      QMap<QString, QString> f{{"name", QStringLiteral("%1.mp3").arg(i)}};
      if (!titles[i].isNull()) f.insert("Title", titles[i]);
      fields << f;
    }
    fillLibrary(fields);
  }
};

TEST_F(LibraryKeyCacheTest, EditedTagsShowInTheNextSearchAndSort) {
  fillTitles({"Night Drive", "Blue", "Echo", "Amber"});
  ASSERT_EQ(search(kTitle, "night"), QStringList{"0.mp3"});
  ASSERT_EQ(sorted(kTitleUp), (QStringList{"3.mp3", "1.mp3", "2.mp3", "0.mp3"}));

  // Through the accessor, through the dictionary as apply-to-all and the panes do, and by
  // removing the value.
  file("0.mp3")->setTitle("Zenith");
  file("1.mp3")->dicReadInfo().insert("Title", QStringLiteral("Night Bus"));
  file("2.mp3")->dicReadInfo().remove("Title");
  EXPECT_EQ(search(kTitle, "night"), QStringList{"1.mp3"});
  EXPECT_EQ(search(kTitle, "zen"), QStringList{"0.mp3"});
  EXPECT_EQ(search(kTitle, "echo"), QStringList());
  EXPECT_EQ(sorted(kTitleUp), (QStringList{"3.mp3", "1.mp3", "0.mp3", "2.mp3"}));

  // Clearing all tags, and a new path (the file name is searched and sorted too).
  file("3.mp3")->clearAllTags();
  file("1.mp3")->setFilePath(file("1.mp3")->filePath().replace("1.mp3", "renamed.mp3"));
  EXPECT_EQ(search(kTitle, "amber"), QStringList());
  EXPECT_EQ(search(kFilename, "RENAMED"), QStringList{"renamed.mp3"});
  EXPECT_EQ(sorted(0), (QStringList{"0.mp3", "2.mp3", "3.mp3", "renamed.mp3"}));
  EXPECT_EQ(sorted(kTitleDown), (QStringList{"0.mp3", "renamed.mp3", "2.mp3", "3.mp3"}));
}

TEST_F(LibraryKeyCacheTest, SearchAndSortFollowEveryChangeOfTheList) {
  fillTitles({"d", "b", "e", "a", "c"});
  ASSERT_EQ(sorted(kTitleUp), (QStringList{"3.mp3", "1.mp3", "4.mp3", "0.mp3", "2.mp3"}));

  // A header click sorts the library itself.
  emit lib_->headerView()->sectionClicked(lib_->tableModel()->columnOf("Filename"));
  ASSERT_EQ(names(lib_->aryItems()), (QStringList{"0.mp3", "1.mp3", "2.mp3", "3.mp3", "4.mp3"}));
  EXPECT_EQ(sorted(kTitleDown), (QStringList{"2.mp3", "0.mp3", "4.mp3", "1.mp3", "3.mp3"}));

  // A drag of the first row to the end, then a removal.
  std::unique_ptr<QMimeData> data(lib_->tableViewWriteRows({0}));
  ASSERT_TRUE(lib_->tableModel()->dropMimeData(data.get(), Qt::MoveAction, 5, 0, {}));
  ASSERT_EQ(names(lib_->aryItems()), (QStringList{"0.mp3", "4.mp3", "1.mp3", "3.mp3", "2.mp3"}));
  EXPECT_EQ(search(kFilename, ".mp3"), (QStringList{"0.mp3", "4.mp3", "1.mp3", "3.mp3", "2.mp3"}));
  lib_->selectRows({1});
  lib_->removeDown();
  EXPECT_EQ(search(kFilename, ".mp3"), (QStringList{"0.mp3", "1.mp3", "3.mp3", "2.mp3"}));
  EXPECT_EQ(sorted(kTitleUp), (QStringList{"3.mp3", "1.mp3", "0.mp3", "2.mp3"}));

  // Files imported into the middle.
  importAndWait({makeFile("new.mp3")}, 2);
  EXPECT_EQ(search(kFilename, "new"), QStringList{"new.mp3"});
  file("new.mp3")->setTitle("b2");
  EXPECT_EQ(sorted(kTitleUp), (QStringList{"3.mp3", "1.mp3", "new.mp3", "0.mp3", "2.mp3"}));

  // A list that holds one file twice, then a new list of new files.
  const QMKAudioFilePtr twice = file("0.mp3");
  lib_->setAryItems({twice, file("1.mp3"), twice});
  EXPECT_EQ(search(kTitle, "D"), (QStringList{"0.mp3", "0.mp3"}));
  EXPECT_EQ(sorted(kTitleDown), (QStringList{"0.mp3", "0.mp3", "1.mp3"}));
  fillTitles({"x", "y"});
  EXPECT_EQ(search(kTitle, "d"), QStringList());
  EXPECT_EQ(sorted(kTitleDown), (QStringList{"1.mp3", "0.mp3"}));
}

TEST_F(LibraryKeyCacheTest, SortCommandsKeepEqualValuesInOrderAndEmptyOnesLast) {
  // Values equal but for case are equal; a missing and an empty value both go last.
  fillTitles({"alpha", QString(), "Beta", "ALPHA", "", "Alpha"});
  EXPECT_EQ(sorted(kTitleUp), (QStringList{"0.mp3", "3.mp3", "5.mp3", "2.mp3", "1.mp3", "4.mp3"}));
  EXPECT_EQ(sorted(kTitleDown),
            (QStringList{"2.mp3", "0.mp3", "3.mp3", "5.mp3", "1.mp3", "4.mp3"}));

  // Matching folds case the same way on both sides, beyond ASCII too.
  file("2.mp3")->setGenre(QStringLiteral("Électro Ωmega"));
  EXPECT_EQ(search(kGenre, QStringLiteral("éLECTRO ωMEGA")), QStringList{"2.mp3"});
}
