/*
 * Checks that only the first TSingleInstance to acquire a key holds it. A later one can hand a
 * byte string and a number to the holder, which emits them through commandLineReceived. Each test
 * uses a fresh random key so it never meets another run's instance.
 */
#include "shell/app/SingleInstance.h"
#include "support/UiApp.h"

#include <QSignalSpy>
#include <QUuid>
#include <gtest/gtest.h>
#include <thread>

using namespace qv;

namespace {
void App() {
    qvtest::UiApp();
}
} // namespace

TEST(SingleInstance, ASecondStartHandsItsCommandLineToTheFirst) {
    App();
    const QString key = "test-" + QUuid::createUuid().toString(QUuid::Id128);
    TSingleInstance first(key);
    ASSERT_TRUE(first.Acquire());
    TSingleInstance second(key);
    EXPECT_FALSE(second.Acquire());

    QSignalSpy spy(&first, &TSingleInstance::commandLineReceived);
    bool handed = false;
    // The sender runs on its own thread because the first instance can only receive while spy.wait
    // runs its event loop. The carriage return and the byte above 127 must arrive unchanged.
    std::thread client([&] {
        TSingleInstance sender(key);
        handed = sender.HandOver(QByteArray("a\rb \xE9"), 2);
    });
    EXPECT_TRUE(spy.wait(5000));
    client.join();
    EXPECT_TRUE(handed);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toByteArray(), QByteArray("a\rb \xE9"));
    EXPECT_EQ(spy.at(0).at(1).toUInt(), 2u);
}

TEST(SingleInstance, NobodyToHandOverTo) {
    App();
    TSingleInstance lone("test-" + QUuid::createUuid().toString(QUuid::Id128));
    // When nobody holds the key, HandOver returns false instead of waiting for a receiver.
    EXPECT_FALSE(lone.HandOver("x", 1, 200));
}
