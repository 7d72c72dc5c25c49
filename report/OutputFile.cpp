#include "report/OutputFile.h"

#include "ui/Messages.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The cause in the operator's words for the failures a folder or a disk
// gives; the system's own text for the rest.
QString causeText(int errorNumber)
{
    switch (errorNumber) {
    case ENOSPC:
    case EDQUOT: return msg::text(msg::Id::CauseNoSpace);
    case EFBIG: return msg::text(msg::Id::CauseTooLarge);
    case EACCES:
    case EPERM: return msg::text(msg::Id::CauseNoPermission);
    case EROFS: return msg::text(msg::Id::CauseReadOnlyDisk);
    case ENOENT: return msg::text(msg::Id::CauseNoFolder);
    case ENOTDIR: return msg::text(msg::Id::CauseNotAFolder);
    case EISDIR: return msg::text(msg::Id::CauseIsAFolder);
    case EBUSY:
    case ETXTBSY: return msg::text(msg::Id::CauseFileBusy);
    default: return QString::fromLocal8Bit(std::strerror(errorNumber));
    }
}

// What the process's file creation mask leaves of 0666: the mode any program
// of the operator gives a new file. Read from the process's status, which
// leaves the mask alone; learning it through umask() means setting it, for
// a moment, for every thread of the process. Read at every commit, so that
// a mask the process changes holds for the files written after.
mode_t newFileMode()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        const QByteArray text = status.readAll();
        const qsizetype at = text.indexOf("\nUmask:");
        if (at >= 0) {
            bool ok = false;
            const uint mask = text.mid(at + 7, text.indexOf('\n', at + 1) - at - 7).trimmed().toUInt(&ok, 8);
            if (ok)
                return 0666 & ~mode_t(mask);
        }
    }
    static std::mutex serial;
    const std::lock_guard lock(serial);
    const mode_t mask = ::umask(0077);
    ::umask(mask);
    return 0666 & ~mask;
}

// The mode the finished file gets: a file it replaces keeps its permission
// bits (a document the operator made private stays private), a new file
// gets what the mask gives.
mode_t finishedMode(const QString &target)
{
    struct stat st {};
    if (::stat(QFile::encodeName(target).constData(), &st) == 0 && S_ISREG(st.st_mode))
        return st.st_mode & 0777;
    return newFileMode();
}

} // namespace

OutputFileError::OutputFileError(const QString &message)
    : std::runtime_error(message.toStdString())
{
}

QString OutputFileError::message() const
{
    return QString::fromUtf8(what());
}

OutputFile::OutputFile(const QString &target)
    : m_target(QFileInfo(target).absoluteFilePath())
{
    const QFileInfo info(m_target);
    const QString folder = info.absolutePath();
    // The temporary file beside a folder of that name could be written,
    // but never put in its place.
    if (info.isDir())
        throw OutputFileError(
            msg::text(msg::Id::FileCannotWrite).arg(QDir::toNativeSeparators(m_target), causeText(EISDIR)));
    m_file = std::make_unique<QTemporaryFile>(QDir(folder).filePath(QLatin1Char('.') + info.fileName()
                                                                    + QStringLiteral(".XXXXXX")));
    errno = 0;
    if (!m_file->open()) {
        const int e = errno;
        if (!QFileInfo(folder).isDir())
            throw OutputFileError(msg::text(msg::Id::FileCannotWrite).arg(m_target, causeText(ENOENT)));
        throw OutputFileError(msg::text(msg::Id::FolderCannotWrite)
                                  .arg(QDir::toNativeSeparators(folder),
                                       e ? causeText(e) : m_file->errorString()));
    }
    // The file stays private to the process while it is written; commit()
    // gives it its mode.
}

OutputFile::~OutputFile()
{
    if (!m_committed && m_file)
        m_file->remove();
}

QString OutputFile::temporaryPath() const
{
    return m_file->fileName();
}

QFile &OutputFile::device()
{
    return *m_file;
}

void OutputFile::releaseDevice()
{
    m_file->close();
}

void OutputFile::fail(int errorNumber) const
{
    throw OutputFileError(msg::text(msg::Id::FileWriteFailed)
                              .arg(QDir::toNativeSeparators(m_target), causeText(errorNumber ? errorNumber : EIO)));
}

void OutputFile::commit()
{
    // Data the system still holds in memory fails on a full disk only when
    // it goes out: write it out before the name changes. The mode is given
    // last, through the open file: a read-only one is still renamed over.
    const mode_t mode = finishedMode(m_target);
    if (m_file->isOpen()) {
        errno = 0;
        if (!m_file->flush())
            fail(errno);
        if (::fsync(m_file->handle()) != 0)
            fail(errno);
        if (::fchmod(m_file->handle(), mode) != 0)
            fail(errno);
        m_file->close();
        if (m_file->error() != QFileDevice::NoError)
            fail(errno);
    } else {
        QFile written(m_file->fileName());
        if (!written.open(QIODevice::ReadWrite))
            fail(errno);
        if (::fsync(written.handle()) != 0)
            fail(errno);
        if (::fchmod(written.handle(), mode) != 0)
            fail(errno);
    }
    if (::rename(QFile::encodeName(m_file->fileName()).constData(), QFile::encodeName(m_target).constData()) != 0) {
        const int e = errno;
        throw OutputFileError(
            msg::text(msg::Id::FileCannotReplace).arg(QDir::toNativeSeparators(m_target), causeText(e)));
    }
    m_committed = true;
    m_file->setAutoRemove(false);
}

QString fileNameSafe(const QString &text)
{
    QString out = text.trimmed();
    static const QRegularExpression unsafe(QStringLiteral("[\\\\/:*?\"<>|\\x00-\\x1f]"));
    out.replace(unsafe, QStringLiteral("_"));
    return out;
}
