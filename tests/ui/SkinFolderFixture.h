#pragma once
// A scratch host folder with a copy of the default skin, for tests that need
// a skin folder with something missing, renamed or broken.

#include "tests/fixture/TestFixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

class SkinFolderFixture
{
public:
    // style: the folder under Images/ to copy the pictures into ("" copies
    // them into Images/ itself); xml: the text of ImageStyle.XML, or a null
    // QString for no file at all.
    SkinFolderFixture(const QString &style, const QByteArray &xml)
    {
        const QString source = QDir(fixture::binDir()).filePath(QStringLiteral("Images/Default"));
        target = dir.path() + QStringLiteral("/Images/") + (style.isEmpty() ? QString() : style + QLatin1Char('/'));
        QDir().mkpath(target);
        QDirIterator it(source, QDir::Files);
        while (it.hasNext()) {
            it.next();
            QFile::copy(it.filePath(), target + it.fileName());
        }
        if (!xml.isNull()) {
            QFile f(dir.filePath(QStringLiteral("ImageStyle.XML")));
            f.open(QIODevice::WriteOnly);
            f.write(xml);
        }
    }

    QString hostFolder() const { return dir.path() + QLatin1Char('/'); }
    QString skinFolder() const { return target; }
    bool remove(const QString &name) const { return QFile::remove(target + name); }
    bool rename(const QString &from, const QString &to) const { return QFile::rename(target + from, target + to); }

    QTemporaryDir dir;
    QString target;
};
