#pragma once
// TfrmBatchJournal: the window 批次记录 of the main window. It lists the
// unit's saved batches, newest first (time, operator, reason, start date,
// basis, new and updated counts, the sums, the state), and for the batch
// chosen what an undo would do, person by person (可撤销, or why not),
// before anything is written. 撤销 asks for confirmation through the
// module's message box, shows its progress per person in the progress
// window and ends with a success message or, when it failed and was rolled
// back, with the reason, as the save does.

#include "ui/uBaseFrm.h"

#include <QString>

#include <functional>

class QLabel;
class QTreeWidget;
namespace db {
class Connection;
}

class TfrmBatchJournal : public TfrmBase
{
    Q_OBJECT
public:
    // codeName gives a code's caption (the change reason), empty when unknown.
    TfrmBatchJournal(db::Connection &connection, int dbKind, const QString &unitId, const QString &userId,
                     std::function<QString(const QString &code)> codeName, QWidget *parent = nullptr);
    ~TfrmBatchJournal() override;

    // Components.
    QTreeWidget *lvBatches = nullptr; // the unit's batches
    QLabel *lbPreview = nullptr;      // what the preview below shows
    QTreeWidget *lvPersons = nullptr; // the chosen batch's undo, person by person
    kit::TxImagePanel *pnlButtons = nullptr;
    kit::TxImageButton *xImgUndo = nullptr;
    kit::TxImageButton *xImgClose = nullptr;

    // Reads the list again, keeping the batch chosen when it is still there.
    void Reload();
    // The preview of the batch in the list's row; none for -1.
    void ShowPreview(int row);
    // 撤销 of the chosen batch.
    void xImgUndoClick();

private:
    qint64 chosenId() const;

    db::Connection &m_connection;
    int m_dbKind;
    QString m_unitId;
    QString m_userId;
    std::function<QString(const QString &)> m_codeName;
    int m_undoable = 0; // of the batch previewed
    int m_refused = 0;
};
