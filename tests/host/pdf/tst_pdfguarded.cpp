// SPDX-License-Identifier: AGPL-3.0-or-later
// The document's one guarded call into the engine: what each way out of the call becomes.

#include "kpdfguarded_p.h"

#include <QtTest>

#include <stdexcept>

Q_DECLARE_METATYPE(KGuardOutcome)
Q_DECLARE_METATYPE(KFzError::Kind)

class TestPdfGuarded : public QObject
{
    Q_OBJECT

private slots:
    void turnsEveryEndIntoAnOutcome_data();
    void turnsEveryEndIntoAnOutcome();
    void letsOtherExceptionsThrough();
};

void TestPdfGuarded::turnsEveryEndIntoAnOutcome_data()
{
    QTest::addColumn<int>("thrown"); // 0 none, 1 KFzError, 2 std::bad_alloc, 3 wrong password
    QTest::addColumn<QByteArray>("what");
    QTest::addColumn<KGuardOutcome>("outcome");
    QTest::addColumn<QString>("error");
    QTest::addColumn<KFzError::Kind>("kind");
    QTest::addRow("done") << 0 << QByteArray("cannot undo") << KGuardOutcome::Done
                          << QStringLiteral("untouched") << KFzError::Kind::Aborted;
    QTest::addRow("engine error") << 1 << QByteArray("cannot undo") << KGuardOutcome::Failed
                                  << QStringLiteral("cannot undo: broken tree")
                                  << KFzError::Kind::Syntax;
    QTest::addRow("engine error, no prefix")
        << 1 << QByteArray() << KGuardOutcome::Failed << QStringLiteral("broken tree")
        << KFzError::Kind::Syntax;
    QTest::addRow("out of memory")
        << 2 << QByteArray("cannot redo") << KGuardOutcome::OutOfMemory
        << QStringLiteral("cannot redo: out of memory") << KFzError::Kind::Aborted;
    QTest::addRow("wrong password")
        << 3 << QByteArray() << KGuardOutcome::Failed << QStringLiteral("the password is wrong")
        << KFzError::Kind::WrongPassword;
}

void TestPdfGuarded::turnsEveryEndIntoAnOutcome()
{
    QFETCH(int, thrown);
    QFETCH(QByteArray, what);
    QFETCH(KGuardOutcome, outcome);
    QFETCH(QString, error);
    QFETCH(KFzError::Kind, kind);
    QString why = QStringLiteral("untouched");
    bool ran = false;
    const auto body = [&] {
        ran = true;
        if (thrown == 1)
            throw KFzError(3, "broken tree"); // MuPDF's syntax error
        if (thrown == 3)
            throw KFzPasswordError(true);
        if (thrown == 2)
            throw std::bad_alloc();
    };
    // The kind is left alone unless the engine refused.
    KFzError::Kind seen = KFzError::Kind::Aborted;
    QCOMPARE(kGuarded(body, &why, what.isEmpty() ? nullptr : what.constData(), &seen), outcome);
    QVERIFY(ran);
    QCOMPARE(why, error);
    QCOMPARE(seen, kind);
    // The boolean form, and a null error, are the same call.
    QCOMPARE(guarded(body, nullptr), outcome == KGuardOutcome::Done);
}

void TestPdfGuarded::letsOtherExceptionsThrough()
{
    QString why;
    // Only the engine's errors and failed allocations are the guard's; a logic error is a bug.
    QVERIFY_EXCEPTION_THROWN(guarded([] { throw std::logic_error("bug"); }, &why),
                             std::logic_error);
    QVERIFY(why.isEmpty());
}

QTEST_APPLESS_MAIN(TestPdfGuarded)
#include "tst_pdfguarded.moc"
