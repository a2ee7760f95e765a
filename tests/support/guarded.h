// The main() of the test programs. An exception that escapes a test function fails that
// function (that row of its table) only, and the program goes on with the next: Qt Test's
// own main ends the program at it, and the results of the functions after it are never
// seen.
#pragma once

#include <QTest>
#include <exception>
#include <string>

namespace fixtures {

// Qt Test calls a test object's functions through the meta-object the object gives: this
// one is the class's own, its calls made inside a handler that turns an exception into a
// failure of the function it escaped.
template <class Test>
class Guarded final : public Test {
 public:
  const QMetaObject* metaObject() const override { return &guardedMetaObject(); }

 private:
  static void call(QObject* object, QMetaObject::Call kind, int index, void** args) {
    try {
      Test::staticMetaObject.d.static_metacall(object, kind, index, args);
    } catch (const std::exception& e) {
      QTest::qFail(("Caught unhandled exception: " + std::string(e.what())).c_str(), __FILE__,
                   __LINE__);
    } catch (...) {
      QTest::qFail("Caught unhandled exception", __FILE__, __LINE__);
    }
  }
  static const QMetaObject& guardedMetaObject() {
    static const QMetaObject meta = [] {
      QMetaObject guarded = Test::staticMetaObject;
      guarded.d.static_metacall = call;
      return guarded;
    }();
    return meta;
  }
};

}  // namespace fixtures

// In place of QTEST_GUILESS_MAIN and QTEST_APPLESS_MAIN.
#define QUILLORA_GUILESS_TEST_MAIN(TestClass) QTEST_GUILESS_MAIN(fixtures::Guarded<TestClass>)
#define QUILLORA_APPLESS_TEST_MAIN(TestClass) QTEST_APPLESS_MAIN(fixtures::Guarded<TestClass>)
