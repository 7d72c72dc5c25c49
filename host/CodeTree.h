#pragma once
// tCodeTree: the drop-down code picker of coded fields. A hidden panel holds
// a read-only tree of the codes of one code type from the host's code table
// S005; the first level is read when the picker is shown, the sub-codes of a
// node when it is first expanded, once. Each node carries a tNodeObj with
// the code's data. The user places the panel (parent, width, height), shows
// it with ShowPicker and takes the chosen node in its own double-click
// handler on Tree(); losing the focus hides the panel.

#include <QFrame>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QString>

class QTreeWidget;
class QTreeWidgetItem;

namespace db {
class Connection;
}

// The data of one code, owned by its tree node.
class tNodeObj
{
public:
    QString Code;             // S005013, the full code value, as read
    bool HasChildren = false; // S005008: the code has sub-codes
    QString Id;               // S005002, the key sub-codes refer to in S005005
    int Level = 0;            // S005006; nodes of the first visible level carry 2
    QString Name;             // S005004, also the node's text
};

class tCodeTree : public QObject
{
    Q_OBJECT
public:
    // `images` (may be null, not owned) supplies the node pictures by index;
    // it must outlive the tree.
    tCodeTree(db::Connection &connection, const QList<QPixmap> *images, QObject *parent = nullptr);
    ~tCodeTree() override;

    tCodeTree(const tCodeTree &) = delete;
    tCodeTree &operator=(const tCodeTree &) = delete;

    // The drop-down. The panel dies with the tree, or earlier with the parent
    // the user gives it.
    QFrame *Panel() const { return m_panel; }
    QTreeWidget *Tree() const { return m_tree; }

    QString CodeType;
    QString Filter; // restricts the roots read under a level-1 node to this key
    int LeafImage = 0;
    int LeafSelectedImage = 0;
    int BranchImage = 0;
    int BranchSelectedImage = 0;

    // Fills the tree afresh with the first level of `codeType` and shows the
    // panel at (left, top) of its parent, in front, the tree focused.
    // Database errors reach the caller; the nodes read before stay.
    void ShowPicker(int left, int top, const QString &codeType, const QString &filter);
    // Appends the top-level node "无" (no code).
    void AddNoneNode();
    // Reads the first visible level (level 2) and expands the first node.
    void LoadTopLevel(const QString &codeType);
    // Reads the sub-codes of `node` unless it has child nodes already or has
    // no sub-codes: every node reads the database once.
    void LoadChildren(QTreeWidgetItem *node);
    void HidePicker();

    // The data of a node of this tree (nullptr for none).
    static tNodeObj *NodeObj(const QTreeWidgetItem *node);

    // The statements the tree sends.
    static QString TopLevelStatement(const QString &codeType);
    static QString ChildrenStatement(const tNodeObj &node, const QString &codeType, const QString &filter);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QTreeWidgetItem *addNode(QTreeWidgetItem *parent, const QString &text, tNodeObj data);
    QPixmap image(int index) const;

    db::Connection &m_connection;
    const QList<QPixmap> *m_images;
    // The panel is a widget and goes wherever the user parents it; the tree
    // deletes it unless that parent has already done so.
    QPointer<QFrame> m_panel;
    QTreeWidget *m_tree = nullptr;
};
