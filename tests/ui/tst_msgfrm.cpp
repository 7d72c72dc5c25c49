// Message box: measuring and wrapping in GBK bytes, window sizes, kinds,
// default buttons with Enter and Space, the close box, the ShowMsgBox seam,
// and texts of any length or content.
#include "tests/fixture/TestFixture.h"

#include "ui/GbkText.h"
#include "ui/msgfrm.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

using namespace kit;

class tst_MsgFrm : public QObject
{
    Q_OBJECT

private:
    static int clientWidth(TfrmMsg &dlg) { return dlg.pRight->width(); }
    // Shows the box and waits until it is on the screen.
    static bool shown(TfrmMsg &dlg)
    {
        dlg.show();
        return QTest::qWaitForWindowExposed(&dlg);
    }
    // Presses a key on the box, as an operator does, and gives its result.
    static int answer(TfrmMsg &dlg, Qt::Key key)
    {
        QTest::keyClick(&dlg, key);
        return dlg.result();
    }

private slots:
    void init() { setWorkAreaOverride(QRect()); }
    void cleanup();
    void gbkBytes();

    void fontSize() { QCOMPARE(msgFontPointSize(14, 96), 11); }

    void measure();
    void wrapByGbkBytes();
    void wrapLineBreaks();
    void shortTextIs145Wide();
    void emptyAndBlankTexts();
    void widthFollowsLabel();
    void errorKind();
    void questionKind();
    void questionCancelShortText();
    void questionCancelScreenshot();
    void questionDefaultCancelWithoutCancelButton();
    void questionDefaultNo();
    void informationWithOtherDefaults();
    void closeBoxReturnsCancel();
    void altKeysDoNothing();
    void buttonHandlersByKind();
    void longTextWrapsWithinWorkArea();
    void anyTextShowsWithoutCrash();
    void seamCapturesAndAnswers();
    void realModalLoop();
};

void tst_MsgFrm::cleanup()
{
    setWorkAreaOverride(QRect());
    setMsgBoxHandler({});
}

void tst_MsgFrm::gbkBytes()
{
    QCOMPARE(gbkByteLength(QStringLiteral("abc")), 3);
    QCOMPARE(gbkByteLength(QStringLiteral("保存成功！")), 10);
    QCOMPARE(gbkByteLength(QStringLiteral("a中b")), 4);
    // Outside GBK: one byte each, as the host's "?" replacement.
    QCOMPARE(gbkCharBytes(U'\U0001F600'), 1);
    QCOMPARE(gbkByteLength(QString::fromUcs4(U"\U0001F600x")), 2);
    QCOMPARE(fromGbk(toGbk(QStringLiteral("调用失败，错误信息："))), QStringLiteral("调用失败，错误信息："));
}

void tst_MsgFrm::measure()
{
    MsgMetrics m = MeasureMsgText(QStringLiteral("保存成功！"), 11, 1024);
    QCOMPARE(m.MsgMaxWidth, 110);
    QCOMPARE(m.MsgCharsPerLine, 10);
    m = MeasureMsgText(QString(), 11, 1024);
    QCOMPARE(m.MsgMaxWidth, 0);
    QCOMPARE(m.MsgCharsPerLine, 0);
    // Lines split at CR LF, CR and LF; the widest counts.
    m = MeasureMsgText(QStringLiteral("ab\r\nabcd\rabc\nabcdef"), 11, 1024);
    QCOMPARE(m.MsgMaxWidth, 66);
    // Capped at (1000 div 3) * 2 = 666 pixels: 60 bytes per line.
    m = MeasureMsgText(QString(100, QLatin1Char('x')), 11, 1000);
    QCOMPARE(m.MsgMaxWidth, 666);
    QCOMPARE(m.MsgCharsPerLine, 60);
}

void tst_MsgFrm::wrapByGbkBytes()
{
    // 20 bytes on a 300-pixel work area: cap 200, 18 bytes per line.
    const QString ten = QStringLiteral("一二三四五六七八九十");
    MsgMetrics m = MeasureMsgText(ten, 11, 300);
    QCOMPARE(m.MsgMaxWidth, 200);
    QCOMPARE(m.MsgCharsPerLine, 18);
    QCOMPARE(WrapMsgText(ten, m.MsgCharsPerLine), QStringLiteral("一二三四五六七八九\r\n十"));
    // A Chinese character may end a line one byte over.
    const QString odd = QStringLiteral("a") + ten;
    const QString wrapped = WrapMsgText(odd, 18);
    QCOMPARE(wrapped, QStringLiteral("a一二三四五六七八九\r\n十"));
    QCOMPARE(gbkByteLength(wrapped.section(QStringLiteral("\r\n"), 0, 0)), 19);
}

void tst_MsgFrm::wrapLineBreaks()
{
    // A line reaching the length exactly before a break: an empty line
    // follows; a last line reaching it ends with a break.
    QCOMPARE(WrapMsgText(QStringLiteral("abc\r\ndef"), 3), QStringLiteral("abc\r\n\r\ndef\r\n"));
    QCOMPARE(WrapMsgText(QStringLiteral("abc\r\nde"), 3), QStringLiteral("abc\r\n\r\nde"));
    // A lone LF is an ordinary character when wrapping.
    QCOMPARE(WrapMsgText(QStringLiteral("ab\ncd"), 2), QStringLiteral("ab\r\n\nc\r\nd"));
    // A CR steps over the character after it.
    QCOMPARE(WrapMsgText(QStringLiteral("ab\rcd"), 10), QStringLiteral("ab\r\nd"));
    QCOMPARE(WrapMsgText(QStringLiteral("ab\r\ncd"), 10), QStringLiteral("ab\r\ncd"));
    // Blank texts give the empty text.
    QCOMPARE(WrapMsgText(QString(), 10), QString());
    QCOMPARE(WrapMsgText(QStringLiteral("  \t\r\n "), 10), QString());
    // A surrogate pair stays one character.
    QCOMPARE(WrapMsgText(QString::fromUcs4(U"\U0001F600\U0001F600"), 1),
             QString::fromUcs4(U"\U0001F600\r\n\U0001F600\r\n"));
}

void tst_MsgFrm::shortTextIs145Wide()
{
    TfrmMsg dlg(mkInformation, QStringLiteral("保存成功！"), 0);
    QCOMPARE(dlg.outerSize().width(), 145);
    QCOMPARE(dlg.windowTitle(), QStringLiteral("信息提示"));
    QVERIFY(shown(dlg));
    // Under a window manager the frame is known only once the manager
    // has taken the window: it may first report a border of its own.
    QTRY_COMPARE(dlg.frameGeometry().width(), 145);
    QCOMPARE(dlg.btnOk->x(), clientWidth(dlg) / 2 - dlg.btnOk->width() / 2);
    QCOMPARE(dlg.btnOk->size(), QSize(79, 27));
    QCOMPARE(dlg.btnOk->y(), dlg.pRight->height() - 27 - 5);
    QVERIFY(dlg.btnOk->Down());
    QVERIFY(dlg.imgInformation->isVisible());
    QCOMPARE(dlg.imgInformation->pos(), QPoint(5, 15));
    QCOMPARE(dlg.labelGeometry().topLeft(), QPoint(50, 0));
    // The only line reaches MsgCharsPerLine exactly, so it ends with a
    // break of its own before the added break and empty line.
    QCOMPARE(dlg.labelText(), QStringLiteral("\r\n\r\n保存成功！\r\n\r\n\r\n"));
    // Height: label + button + 20, outer.
    QTRY_COMPARE(dlg.frameGeometry().height(), dlg.labelGeometry().height() + 27 + 20);
    fixture::saveScreenshot(&dlg, QStringLiteral("msgbox_information"));
    QCOMPARE(answer(dlg, Qt::Key_Return), int(mrOk));
    QVERIFY(!dlg.isVisible());
}

void tst_MsgFrm::emptyAndBlankTexts()
{
    for (const QString &text : {QString(), QStringLiteral("     "), QStringLiteral("\r\n")}) {
        TfrmMsg dlg(mkInformation, text, 0);
        QCOMPARE(dlg.outerSize().width(), 145);
        QCOMPARE(dlg.labelText(), QStringLiteral("\r\n\r\n\r\n\r\n"));
    }
}

void tst_MsgFrm::widthFollowsLabel()
{
    // W = buttons x 40 + label width + 30 once it reaches 145.
    const QString text = QStringLiteral("请输入“津补贴职级对应指标”的“值”！");
    TfrmMsg dlg(mkInformation, text, 0);
    QCOMPARE(dlg.outerSize().width(), 40 + dlg.labelGeometry().width() + 30);
    QVERIFY(dlg.outerSize().width() > 145);
}

void tst_MsgFrm::errorKind()
{
    TfrmMsg dlg(mkError, QStringLiteral("调用失败，错误信息：无法打开数据库文件"), 0);
    QVERIFY(shown(dlg));
    QCOMPARE(dlg.windowTitle(), QStringLiteral("错误提示"));
    QVERIFY(!dlg.imgInformation->isVisible());
    QVERIFY(dlg.imgError->isVisible());
    QCOMPARE(dlg.imgError->pos(), QPoint(5, 15));
    QVERIFY(!dlg.btnNo->isVisible());
    fixture::saveScreenshot(&dlg, QStringLiteral("msgbox_error"));
    QCOMPARE(answer(dlg, Qt::Key_Space), int(mrOk));
}

void tst_MsgFrm::questionKind()
{
    TfrmMsg dlg(mkQuestion, QStringLiteral("是否保存本次批量调整的津补贴记录？"), 0);
    QVERIFY(shown(dlg));
    QCOMPARE(dlg.windowTitle(), QStringLiteral("询问提示"));
    QVERIFY(dlg.imgQuestion->isVisible());
    QVERIFY(!dlg.imgInformation->isVisible());
    QCOMPARE(dlg.btnOk->Caption(), QStringLiteral("是(&Y)"));
    QVERIFY(dlg.btnNo->isVisible());
    QVERIFY(!dlg.btnCancel->isVisible());
    const int cw = clientWidth(dlg);
    QCOMPARE(dlg.btnNo->x(), cw - 79 - 3);
    QCOMPARE(dlg.btnOk->x(), dlg.btnNo->x() - 79 - 3);
    QCOMPARE(dlg.btnNo->y(), dlg.btnOk->y());
    QCOMPARE(dlg.outerSize().width(), 2 * 40 + dlg.labelGeometry().width() + 30);
    QVERIFY(dlg.btnOk->Down());
    fixture::saveScreenshot(&dlg, QStringLiteral("msgbox_question"));
    QCOMPARE(answer(dlg, Qt::Key_Return), int(mrYes));
}

void tst_MsgFrm::questionCancelShortText()
{
    TfrmMsg dlg(mkQuestionCancel, QStringLiteral("继续？"), 2);
    QVERIFY(shown(dlg));
    QVERIFY(dlg.btnCancel->isVisible());
    QVERIFY(dlg.btnCancel->Down());
    QVERIFY(!dlg.btnOk->Down());
    QVERIFY(!dlg.btnNo->Down());
    const int cw = clientWidth(dlg);
    QCOMPARE(dlg.btnCancel->x(), cw - 79 - 3);
    QCOMPARE(dlg.btnNo->x(), dlg.btnCancel->x() - 79 - 3);
    QCOMPARE(dlg.btnOk->x(), dlg.btnNo->x() - 79 - 3);
    // Placed from the right even if the leftmost starts left of the client area.
    QVERIFY(dlg.btnOk->x() < 0);
    QCOMPARE(dlg.btnCancel->y(), dlg.btnOk->y());
    fixture::saveScreenshot(&dlg, QStringLiteral("msgbox_question_cancel_short"));
    QCOMPARE(answer(dlg, Qt::Key_Return), int(mrCancel));
}

void tst_MsgFrm::questionCancelScreenshot()
{
    TfrmMsg dlg(mkQuestionCancel, QStringLiteral("当前表格中的数据尚未保存，是否保存后再退出？"), 0);
    QVERIFY(shown(dlg));
    QVERIFY(dlg.btnOk->x() >= 0);
    fixture::saveScreenshot(&dlg, QStringLiteral("msgbox_question_cancel"));
    QCOMPARE(answer(dlg, Qt::Key_Space), int(mrYes));
}

void tst_MsgFrm::questionDefaultCancelWithoutCancelButton()
{
    TfrmMsg dlg(mkQuestion, QStringLiteral("继续？"), 2);
    QVERIFY(shown(dlg));
    QVERIFY(!dlg.btnOk->Down());
    QVERIFY(!dlg.btnNo->Down());
    QVERIFY(!dlg.btnCancel->Down());
    QCOMPARE(answer(dlg, Qt::Key_Space), int(mrCancel));
}

void tst_MsgFrm::questionDefaultNo()
{
    TfrmMsg dlg(mkQuestion, QStringLiteral("继续？"), 1);
    QVERIFY(shown(dlg));
    QVERIFY(dlg.btnNo->Down());
    QVERIFY(!dlg.btnOk->Down());
    QCOMPARE(answer(dlg, Qt::Key_Enter), int(mrNo));
}

void tst_MsgFrm::informationWithOtherDefaults()
{
    for (int def : {1, 2, 5, -1}) {
        TfrmMsg dlg(mkInformation, QStringLiteral("提示"), def);
        QVERIFY(shown(dlg));
        QVERIFY(!dlg.btnOk->Down());
        QTest::keyClick(&dlg, Qt::Key_Return);
        QTest::keyClick(&dlg, Qt::Key_Space);
        QTest::keyClick(&dlg, Qt::Key_Escape);
        QVERIFY(dlg.isVisible());
        QCOMPARE(dlg.result(), 0);
        // Only the button or the close box close it.
        dlg.btnNoClick(); // not accepted under kind 0
        QVERIFY(dlg.isVisible());
        dlg.btnOk->click();
        QVERIFY(!dlg.isVisible());
        QCOMPARE(dlg.result(), int(mrOk));
    }
}

void tst_MsgFrm::closeBoxReturnsCancel()
{
    for (quint8 kind : {mkInformation, mkError, mkQuestion, mkQuestionCancel}) {
        TfrmMsg dlg(kind, QStringLiteral("关闭"), 0);
        QVERIFY(shown(dlg));
        dlg.close();
        QCOMPARE(dlg.result(), int(mrCancel));
    }
}

void tst_MsgFrm::altKeysDoNothing()
{
    TfrmMsg dlg(mkQuestionCancel, QStringLiteral("继续？"), 7);
    QVERIFY(shown(dlg));
    QTest::keyClick(&dlg, Qt::Key_Y, Qt::AltModifier);
    QTest::keyClick(&dlg, Qt::Key_N, Qt::AltModifier);
    QTest::keyClick(&dlg, Qt::Key_C, Qt::AltModifier);
    QTest::keyClick(&dlg, Qt::Key_Return);
    QVERIFY(dlg.isVisible());
    dlg.btnCancel->click();
    QCOMPARE(dlg.result(), int(mrCancel));
}

void tst_MsgFrm::buttonHandlersByKind()
{
    TfrmMsg q(mkQuestionCancel, QStringLiteral("x"), 0);
    q.show();
    q.btnNo->click();
    QCOMPARE(q.result(), int(mrNo));
    TfrmMsg e(mkError, QStringLiteral("x"), 0);
    e.show();
    e.btnCancelClick();
    QVERIFY(e.isVisible());
    e.btnOkClick();
    QCOMPARE(e.result(), int(mrOk));
}

void tst_MsgFrm::longTextWrapsWithinWorkArea()
{
    setWorkAreaOverride(QRect(0, 0, 1024, 738));
    QString text;
    for (int i = 0; i < 12; ++i)
        text += QStringLiteral("以下人员的津贴享受职级在起薪时间没有有效记录，");
    TfrmMsg dlg(mkInformation, text, 0);
    QCOMPARE(dlg.metrics().MsgMaxWidth, (1024 / 3) * 2);
    QCOMPARE(dlg.metrics().MsgCharsPerLine, 682 / 11);
    const QStringList lines = dlg.labelText().split(QStringLiteral("\r\n"));
    for (const QString &line : lines)
        QVERIFY(gbkByteLength(line) <= dlg.metrics().MsgCharsPerLine + 1);
    QVERIFY(lines.size() > 8);
    QVERIFY(shown(dlg));
    fixture::saveScreenshot(&dlg, QStringLiteral("msgbox_long_text"));
}

void tst_MsgFrm::anyTextShowsWithoutCrash()
{
    QString huge;
    for (int i = 0; i < 10000; ++i)
        huge += QChar(i % 3 == 0 ? u'津' : (i % 3 == 1 ? u'a' : u' '));
    const QStringList texts = {
        huge,
        QString(10000, QLatin1Char('x')),
        QString::fromUcs4(U"emoji \U0001F600 한국어 \u00E9\u0301 ‮rtl‬ \t tab"),
        QStringLiteral("\r\r\n\n\r"),
        QStringLiteral("&&&"),
        QString(QChar(0)) + QStringLiteral("nul"),
    };
    for (const QString &t : texts) {
        for (quint8 kind : {mkInformation, mkQuestionCancel}) {
            TfrmMsg dlg(kind, t, 0);
            QVERIFY(shown(dlg));
            QVERIFY(dlg.outerSize().width() >= 145);
            dlg.close();
        }
    }
    // A kind outside 0-3 is not supported, but shows as information.
    TfrmMsg odd(9, QStringLiteral("?"), 0);
    QCOMPARE(odd.windowTitle(), QStringLiteral("信息提示"));
}

void tst_MsgFrm::seamCapturesAndAnswers()
{
    QList<std::tuple<int, QString, int>> seen;
    setMsgBoxHandler([&](quint8 kind, const QString &text, qint32 def) {
        seen.append({kind, text, def});
        return qint32(mrNo);
    });
    QCOMPARE(ShowMsgBox(mkQuestion, QStringLiteral("是否继续？"), 1), qint32(mrNo));
    QCOMPARE(ShowMsgBox(mkInformation, QStringLiteral("保存成功！")), qint32(mrNo));
    QCOMPARE(seen.size(), 2);
    QCOMPARE(std::get<0>(seen[0]), 2);
    QCOMPARE(std::get<1>(seen[0]), QStringLiteral("是否继续？"));
    QCOMPARE(std::get<2>(seen[0]), 1);
    QCOMPARE(std::get<2>(seen[1]), 0);
    QVERIFY(QApplication::topLevelWidgets().isEmpty()
            || std::none_of(QApplication::topLevelWidgets().cbegin(), QApplication::topLevelWidgets().cend(),
                            [](QWidget *w) { return qobject_cast<TfrmMsg *>(w) != nullptr; }));
}

void tst_MsgFrm::realModalLoop()
{
    // Without a handler the real window runs modally; Enter answers it.
    QTimer::singleShot(50, [] {
        QWidget *w = QApplication::activeModalWidget();
        if (auto *dlg = qobject_cast<TfrmMsg *>(w))
            QTest::keyClick(dlg, Qt::Key_Return);
    });
    QCOMPARE(ShowMsgBox(mkQuestion, QStringLiteral("真的要退出吗？"), 0), qint32(mrYes));
    // And the window is freed before ShowMsgBox returns.
    for (QWidget *w : QApplication::topLevelWidgets())
        QVERIFY(!qobject_cast<TfrmMsg *>(w));
}

QTEST_MAIN(tst_MsgFrm)
#include "tst_msgfrm.moc"
