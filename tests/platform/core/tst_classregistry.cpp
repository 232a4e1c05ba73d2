/*
 * Checks that a class registered under a name can be found, created and sent an action through
 * that name, and that the name is gone once the registration object is destroyed.
 */
#include "platform/ClassRegistry.h"

#include <QTest>

using platform::ClassBuilder;
using platform::ClassRegistration;
using platform::ClassRegistry;

namespace {

class Counter : public platform::Object {
public:
    void increment(const platform::Object*) { ++count; }
    int count = 0;
};

} // namespace

class ClassRegistryTest : public QObject {
    Q_OBJECT

private slots:
    void registrationLastsAsLongAsItsObject();
};

void ClassRegistryTest::registrationLastsAsLongAsItsObject() {
    QVERIFY(!ClassRegistry::shared().find("Counter"));
    {
        // A named local, so that the registration lasts to the end of the block; a temporary would
        // end with this statement.
        const ClassRegistration registration(
            "Counter", ClassBuilder<Counter>()
                           .creator([] { return std::make_unique<Counter>(); })
                           .action("increment", &Counter::increment)
                           .build());
        const platform::ClassDescription* description = ClassRegistry::shared().find("Counter");
        QVERIFY(description);
        // Names are matched whole, so a prefix finds nothing.
        QVERIFY(!ClassRegistry::shared().find("Count"));

        std::unique_ptr<platform::Object> instance = description->create();
        const auto& increment = description->actions.at("increment");
        increment(*instance, nullptr);
        increment(*instance, nullptr);
        // The cast holds because the creator above makes a Counter.
        QCOMPARE(static_cast<Counter&>(*instance).count, 2);
    }
    QVERIFY(!ClassRegistry::shared().find("Counter"));
}

QTEST_GUILESS_MAIN(ClassRegistryTest)
#include "tst_classregistry.moc"
