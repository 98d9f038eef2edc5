/*
 * Runs the renames of one list on a std::thread, using copies of the audio-file objects made
 * beforehand on the main thread. The worker renames each file, re-reads its copy from the
 * resulting path and sends batches through MainThread::post. On the main thread each batch updates
 * the library's objects, appends outcomes and reports progress; the last batch joins the worker
 * and calls finished. Each run gets a new Shared, so batches from an earlier run or a destroyed
 * job see alive false and are dropped.
 */
#include "editing/engine/VXRenameJob.h"

#include <QElapsedTimer>

#include "platform/MainThread.h"

struct VXRenameJob::Shared {
  bool alive = true;  // main thread only
  Progress progress;
  Finished finished;
};

namespace {

struct Done {
  int index;
  VXRenameEngine::Result result;
  QMKAudioFilePtr reread;  // the copy, re-read from where the file is now
};

// Main thread: the library's object takes over the re-read values and the new path.
void takeOver(QMKAudioFile &file, const Done &d) {
  file.adoptSaved(*d.reread);
  file.setFilePath(d.result.newPath);
  file.setReadError(d.reread->readError());
  file.setEncodingChanged(false);
  file.setTagsCleared(false);
  file.setStatus(d.reread->status());
}

}  // namespace

// Canceling and joining first means no batch is posted afterwards; batches already queued then
// find alive false.
VXRenameJob::~VXRenameJob() {
  canceled_ = true;
  if (worker_.joinable()) worker_.join();
  if (shared_) shared_->alive = false;
}

bool VXRenameJob::start(const QList<Item> &items, const QString &outputRoot, Progress progress,
                        Finished finished) {
  if (running_) return false;
  if (worker_.joinable()) worker_.join();
  running_ = true;
  canceled_ = false;
  if (shared_) shared_->alive = false;
  shared_ = std::make_shared<Shared>();
  shared_->progress = std::move(progress);
  shared_->finished = std::move(finished);

  // Copies made here, on the main thread: the worker never reads the library's objects.
  struct Work {
    QString path;
    QString stem;
    QMKAudioFilePtr copy;
  };
  QList<Work> work;
  for (const Item &item : items)
    work.append({item.file->filePath(), item.stem, item.file->copyForSave()});

  // items is captured only to be handed to the posted batches; the worker itself reads only work.
  worker_ = std::thread([this, work, items, outputRoot, shared = shared_] {
    VXRenameEngine engine(outputRoot);
    const int total = int(work.size());
    auto outcomes = std::make_shared<QList<Outcome>>();
    QList<Done> batch;
    QElapsedTimer sincePost;
    sincePost.start();
    const auto post = [&](bool last) {
      MainThread::post([this, shared, items, batch, outcomes, total, last] {
        if (!shared->alive) return;
        for (const Done &d : batch) {
          const QMKAudioFilePtr &file = items[d.index].file;
          if (file && d.reread) takeOver(*file, d);
          outcomes->append({file, d.result});
        }
        if (!batch.isEmpty() && shared->progress)
          shared->progress(batch.last().index + 1, total,
                           batch.last().result.newPath.section(u'/', -1));
        if (!last) return;
        // The worker posts its last batch as its final act, so this join waits only for the thread
        // to return.
        if (worker_.joinable()) worker_.join();
        running_ = false;
        if (shared->finished) shared->finished(*outcomes);
      });
      batch.clear();
      sincePost.restart();
    };
    // Cancel stops before the next file, but the last post still runs, so finished gets the
    // outcomes done so far.
    for (int i = 0; i < total && !canceled_; ++i) {
      Done d{i, engine.renameOne(work[i].path, work[i].stem), work[i].copy};
      if (d.reread) {
        d.reread->setFilePath(d.result.newPath);
        d.reread->restoreFromLocal();
      }
      batch.append(std::move(d));
      if (sincePost.elapsed() >= 40) post(false);
    }
    post(true);
  });
  return true;
}
