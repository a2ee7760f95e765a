#include "loadloop.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QSet>
#include <QWindow>
#include <mutex>
#include <vector>

namespace tk {

struct LoadLoop::Wake {
  std::mutex mutex;
  QEventLoop* loop = nullptr;  // while Run waits
};

namespace {

struct Wait {
  std::atomic<bool>* abandon;
  QEventLoop* loop;
  bool abandoned;
};

struct HeldEvent {
  QPointer<QObject> receiver;
  std::unique_ptr<QEvent> event;
};

// Input that ends a wait. A release only follows what was pressed: it waits its turn
// but abandons nothing, or a click would abandon the load its own press began.
bool abandons(const QObject* receiver, const QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
      return true;
    case QEvent::Close:  // the window manager's close; the program's own closes go on
      return qobject_cast<const QWindow*>(receiver) != nullptr;
    default:
      return false;
  }
}

class InputHolder : public QObject {
 public:
  std::vector<Wait*> waits;     // innermost last
  std::vector<HeldEvent> held;  // in the order they came
  QSet<QObject*> timers;

  bool eventFilter(QObject* receiver, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type == QEvent::Timer && timers.contains(receiver)) {
      for (const HeldEvent& h : held)
        if (h.receiver == receiver && h.event->type() == QEvent::Timer) return true;
      held.push_back({receiver, std::unique_ptr<QEvent>(event->clone())});
      return true;
    }
    const bool abandon = abandons(receiver, event);
    if (!abandon && type != QEvent::KeyRelease && type != QEvent::MouseButtonRelease) return false;
    held.push_back({receiver, std::unique_ptr<QEvent>(event->clone())});
    if (type == QEvent::Close)
      event->ignore();  // the window stays until the close comes again
    else
      event->accept();  // handled here: not passed on to the parents
    if (abandon) {
      for (Wait* w : waits) {
        w->abandon->store(true);
        w->abandoned = true;
        w->loop->exit();
      }
    }
    return true;
  }

  // After the outermost wait: the input comes again, to where it went, in its order.
  void release() {
    std::vector<HeldEvent> events = std::move(held);
    held.clear();
    for (HeldEvent& h : events)
      if (h.receiver) QCoreApplication::postEvent(h.receiver, h.event.release());
  }
};

InputHolder& holder() {
  static InputHolder* instance = new InputHolder;  // lives as long as the application
  return *instance;
}

}  // namespace

LoadLoop::LoadLoop(std::atomic<bool>& abandon)
    : abandon_(abandon), wake_(std::make_shared<Wake>()) {}

LoadLoop::~LoadLoop() = default;

std::function<void()> LoadLoop::Waker() const {
  return [wake = wake_] {
    const std::lock_guard lock(wake->mutex);
    if (wake->loop) QCoreApplication::postEvent(wake->loop, new QEvent(QEvent::Quit));
  };
}

void LoadLoop::Run(const std::function<bool()>& done, const std::function<void()>& woken) {
  QEventLoop loop;
  Wait me{&abandon_, &loop, false};
  InputHolder& h = holder();
  if (h.waits.empty()) QCoreApplication::instance()->installEventFilter(&h);
  h.waits.push_back(&me);
  {
    const std::lock_guard lock(wake_->mutex);
    wake_->loop = &loop;
  }
  struct End {
    LoadLoop& self;
    InputHolder& h;
    ~End() {
      {
        const std::lock_guard lock(self.wake_->mutex);
        self.wake_->loop = nullptr;
      }
      h.waits.pop_back();
      if (!h.waits.empty()) return;
      QCoreApplication::instance()->removeEventFilter(&h);
      h.release();
    }
  } end{*this, h};
  while (!done()) {
    if (me.abandoned) throw Abandoned();
    loop.exec();
    if (!me.abandoned) woken();
  }
}

void DeferDuringLoads(QObject* timer) {
  holder().timers.insert(timer);
  QObject::connect(timer, &QObject::destroyed, &holder(),
                   [timer] { holder().timers.remove(timer); });
}

}  // namespace tk
