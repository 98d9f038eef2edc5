/*
 * Lets the first launch own a session-bus name so later launches can hand it their arguments.
 * registerService() claims the name without queueing and exports the scriptable Open slot. Open
 * only re-emits the list as openRequested. forwardToRunning() sends a blocking Open call to
 * whoever owns the name. The destructor releases the name and object only after a successful
 * registration.
 */
#include "app/VXSingleInstance.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

#include "app/VXAppLog.h"

const QString VXSingleInstance::ServiceName = QStringLiteral("org.quillmark.QuillMark");
const QString VXSingleInstance::ObjectPath = QStringLiteral("/org/quillmark/QuillMark");

VXSingleInstance::VXSingleInstance(QObject *parent) : QObject(parent) {}

VXSingleInstance::~VXSingleInstance() {
  if (!registered_) return;
  QDBusConnection bus = QDBusConnection::sessionBus();
  bus.unregisterObject(ObjectPath);
  bus.unregisterService(ServiceName);
}

bool VXSingleInstance::registerService() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    qCDebug(lcApp) << "no session bus; running on its own";
    return false;
  }
  // Without queueing: a name already owned fails at once.
  const auto reply =
      bus.interface()->registerService(ServiceName, QDBusConnectionInterface::DontQueueService,
                                       QDBusConnectionInterface::DontAllowReplacement);
  // Any reply other than ServiceRegistered, including a name already owned, counts as failure.
  if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered)
    return false;
  if (!bus.registerObject(ObjectPath, this, QDBusConnection::ExportScriptableSlots)) {
    // Releases the name again, so it is never held without an Open to serve.
    bus.unregisterService(ServiceName);
    return false;
  }
  registered_ = true;
  return true;
}

bool VXSingleInstance::forwardToRunning(const QStringList &arguments, int timeoutMs) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  QDBusMessage call =
      QDBusMessage::createMethodCall(ServiceName, ObjectPath, ServiceName, QStringLiteral("Open"));
  call << arguments;
  // Blocks for at most timeoutMs. A missing owner or a timeout comes back as an ErrorMessage.
  const QDBusMessage reply = bus.call(call, QDBus::Block, timeoutMs);
  if (reply.type() == QDBusMessage::ErrorMessage) {
    qCWarning(lcApp).noquote() << "the running editor did not answer:" << reply.errorMessage();
    return false;
  }
  return true;
}

void VXSingleInstance::Open(const QStringList &arguments) {
  emit openRequested(arguments);
}
