#pragma once

#include <QObject>
#include <QStringList>

// One running editor per user session. The first instance owns the session-bus name
// org.quillmark.QuillMark; a later launch hands its arguments (absolute paths and
// quillmark:// addresses) to it with Open and exits. Without a session bus every launch
// runs on its own.
class VXSingleInstance : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.quillmark.QuillMark")
 public:
  static const QString ServiceName;  // "org.quillmark.QuillMark"
  static const QString ObjectPath;   // "/org/quillmark/QuillMark"

  explicit VXSingleInstance(QObject *parent = nullptr);
  ~VXSingleInstance() override;

  // Takes the name and serves Open; false when another instance holds it (or no bus).
  bool registerService();
  bool isRegistered() const { return registered_; }
  // Sends the arguments to the instance holding the name and waits for its answer; false
  // when there is none or it did not answer in time.
  static bool forwardToRunning(const QStringList &arguments, int timeoutMs = 5000);

 public slots:
  // Called over the bus: open these paths and addresses, and come to the front.
  Q_SCRIPTABLE void Open(const QStringList &arguments);

 signals:
  void openRequested(const QStringList &arguments);

 private:
  bool registered_ = false;
};
