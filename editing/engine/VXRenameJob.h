#pragma once

#include <QList>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "editing/engine/VXRenameEngine.h"
#include "tagmodel/QMKAudioFile.h"

// Renames a list of files on a worker thread and re-reads each from its new path. The
// worker touches only copies of the objects; the main thread takes the re-read values into
// the library's objects in batches (about every 40 ms), with the progress, so it never
// stalls on a long list and nothing waits for a fixed pause.
class VXRenameJob {
 public:
  struct Item {
    QMKAudioFilePtr file;
    QString stem;  // the built name without extension
  };
  struct Outcome {
    QMKAudioFilePtr file;
    VXRenameEngine::Result result;
  };
  // Main thread: after each batch; done of total files handled, the last one's name.
  using Progress = std::function<void(int done, int total, const QString &name)>;
  // Main thread: once, with every file's outcome in list order.
  using Finished = std::function<void(const QList<Outcome> &outcomes)>;

  VXRenameJob() = default;
  ~VXRenameJob();
  VXRenameJob(const VXRenameJob &) = delete;
  VXRenameJob &operator=(const VXRenameJob &) = delete;

  // Main thread. False when a run is still going.
  bool start(const QList<Item> &items, const QString &outputRoot, Progress progress,
             Finished finished);
  bool isRunning() const { return running_; }
  // Stops before the next file; the files done so far stay renamed.
  void cancel() { canceled_ = true; }

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
  std::thread worker_;
  bool running_ = false;
  std::atomic<bool> canceled_{false};
};
