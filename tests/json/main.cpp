/*
 * Sets the fixed time zone first, then runs the three JSON test objects in turn and combines their
 * failure counts into the exit status.
 */
#include "JsonTestHelpers.h"

#include <QtTest>

QObject* makeJsonWriteTest();
QObject* makeJsonReadTest();
QObject* makeJsonRegistryTest();

int main(int argc, char** argv)
{
    JsonTest::useZonePlusTwo();
    int status = 0;
    for (QObject* test : {makeJsonWriteTest(), makeJsonReadTest(), makeJsonRegistryTest()}) {
        status |= QTest::qExec(test, argc, argv);
        delete test;
    }
    return status;
}
