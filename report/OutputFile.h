#pragma once
// OutputFile: a file written beside the name the operator chose and put in
// its place only when it is complete. The writer fills a hidden temporary
// file in the chosen folder (so that the final rename never crosses file
// systems); commit() flushes it to the disk and renames it over the chosen
// name; an error, or leaving without commit, removes it. Whatever went
// wrong, the chosen name holds either its old file or the new complete one,
// never a half-written one. The new file keeps the mode of the file it
// replaces; a file of a new name gets 0666 less the process's file creation
// mask, as any program of the operator would create it. Every file the
// module writes for the operator (.xlsx, .csv, .pdf, the command's report)
// goes through here, and the windows ask for its name through the unit's
// chooser, which tests can answer in place of the dialog; the chooser is
// built with the windows (OutputFile_Chooser.cpp), the file needs none.

#include <QFile>
#include <QString>

#include <functional>
#include <memory>
#include <stdexcept>

class QTemporaryFile;
class QWidget;

// A file that could not be written; the message is for the operator.
class OutputFileError : public std::runtime_error
{
public:
    explicit OutputFileError(const QString &message);
    QString message() const;
};

class OutputFile
{
public:
    // Creates the temporary file beside `target`; OutputFileError when the
    // folder is missing or takes no new file, or `target` is a folder.
    explicit OutputFile(const QString &target);
    ~OutputFile();

    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    QString target() const { return m_target; }
    // Where to write; open for writing through device().
    QString temporaryPath() const;
    QFile &device();
    // For writers that open the file by its name themselves: closes the
    // device, leaving the file in place.
    void releaseDevice();

    // Throws OutputFileError with a text naming the file and the cause.
    [[noreturn]] void fail(int errorNumber) const;
    // Flushes and syncs the temporary file and renames it over the target;
    // OutputFileError when any step fails (the temporary file then goes).
    void commit();

private:
    QString m_target;
    std::unique_ptr<QTemporaryFile> m_file;
    bool m_committed = false;
};

// The operator's answer to a save dialog: the chosen path (empty when
// cancelled) and the filter chosen with it.
struct ChosenFile
{
    QString path;
    QString filter;
};
// Asks for a file to write: caption, proposed path, filters as the file
// dialog takes them ("Excel 工作簿 (*.xlsx);;CSV 文件 (*.csv)"). The suffix
// of the chosen filter is added when the name has none of the filters'.
using OutputFileChooser =
    std::function<ChosenFile(QWidget *parent, const QString &caption, const QString &proposed, const QString &filters)>;
ChosenFile chooseOutputFile(QWidget *parent, const QString &caption, const QString &proposed, const QString &filters);
// Test seam: the chooser to use instead of the file dialog; an empty
// function goes back to the dialog. Returns the chooser set before.
OutputFileChooser setOutputFileChooser(OutputFileChooser chooser);

// A text that may stand in a file name: characters no file system takes
// become "_".
QString fileNameSafe(const QString &text);
