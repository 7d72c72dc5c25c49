// The save dialog that asks the operator for the name of an output file,
// with the seam tests answer it through. Built with the windows of report/:
// the files themselves are written without any.

#include "report/OutputFile.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>

#include <utility>

namespace {

OutputFileChooser &chooserSeam()
{
    static OutputFileChooser chooser;
    return chooser;
}

} // namespace

ChosenFile chooseOutputFile(QWidget *parent, const QString &caption, const QString &proposed, const QString &filters)
{
    if (chooserSeam())
        return chooserSeam()(parent, caption, proposed, filters);
    ChosenFile chosen;
    chosen.path = QFileDialog::getSaveFileName(parent, caption, proposed, filters, &chosen.filter);
    if (chosen.path.isEmpty())
        return chosen;
    // A name typed without a suffix gets the chosen filter's.
    static const QRegularExpression suffixOf(QStringLiteral("\\*(\\.[A-Za-z0-9]+)"));
    const QString suffix = suffixOf.match(chosen.filter).captured(1);
    if (!suffix.isEmpty() && QFileInfo(chosen.path).suffix().isEmpty())
        chosen.path += suffix;
    return chosen;
}

OutputFileChooser setOutputFileChooser(OutputFileChooser chooser)
{
    return std::exchange(chooserSeam(), std::move(chooser));
}
