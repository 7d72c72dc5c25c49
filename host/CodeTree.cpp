/*
 * Builds and runs the code picker. The constructor makes a hidden framed panel that holds a
 * single-column, read-only tree, ties node expansion to lazy loading and watches the tree's focus.
 * ShowPicker clears the tree, stores the code type and filter, reads the first level and shows the
 * panel. LoadChildren fills a node with sub-codes, using the statement ChildrenStatement builds
 * from the node's level and the stored CodeType and Filter. addNode wraps each row's tNodeObj in a
 * CodeNode, picks branch or leaf pictures, and hands ownership to the parent node or to the tree.
 */
#include "host/CodeTree.h"

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "db/Quoting.h"
#include "ui/KitCommon.h"

#include <QEvent>
#include <QFrame>
#include <QHeaderView>
#include <QIcon>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// A tree node that owns the data of its code.
class CodeNode : public QTreeWidgetItem
{
public:
    // NodeObj checks this type before casting, so items not made by addNode are told apart from
    // nodes of this tree.
    static constexpr int Kind = QTreeWidgetItem::UserType + 5;
    explicit CodeNode(tNodeObj data) : QTreeWidgetItem(Kind), node(std::move(data)) {}
    tNodeObj node;
    bool childrenRead = false; // a node whose sub-codes are all out of use reads once too
};

} // namespace

tCodeTree::tCodeTree(db::Connection &connection, const QList<QPixmap> *images, QObject *parent)
    : QObject(parent)
    , m_connection(connection)
    , m_images(images)
{
    m_panel = new QFrame(); // parented by the user; deleted in the destructor otherwise
    m_panel->setObjectName(QStringLiteral("CodeTreePanel"));
    m_panel->setFrameShape(QFrame::Box);
    m_panel->hide();
    auto *layout = new QVBoxLayout(m_panel);
    layout->setContentsMargins(0, 0, 0, 0);
    m_tree = new QTreeWidget(m_panel);
    m_tree->setObjectName(QStringLiteral("CodeTree"));
    m_tree->setHeaderHidden(true);
    m_tree->setColumnCount(1);
    m_tree->setFrameShape(QFrame::NoFrame);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(m_tree);

    // Sub-codes are read as a node opens; the expansion itself always goes
    // ahead. An error here cannot travel back through the toolkit's event
    // handling: the standard error box shows it, as for any event handler.
    connect(m_tree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *node) {
        try {
            LoadChildren(node);
        } catch (const db::DbError &e) {
            kit::showStandardError(e.text());
        }
    });
    // The filter receives the tree's focus-out events, so the panel hides when the focus moves
    // elsewhere.
    m_tree->installEventFilter(this);
}

tCodeTree::~tCodeTree()
{
    // Because m_panel is a QPointer, data() is null once the user's parent has deleted the panel,
    // and deleting null does nothing.
    delete m_panel.data(); // the tree view and its nodes go with it
}

bool tCodeTree::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_tree && event->type() == QEvent::FocusOut)
        HidePicker();
    // The event is passed on and never consumed, so the tree still handles its own focus-out.
    return QObject::eventFilter(watched, event);
}

QString tCodeTree::TopLevelStatement(const QString &codeType)
{
    // Rows whose S005006 is 2 form the first visible level, ordered by S005013 and then S005003.
    return QStringLiteral("Select * from S005 Where S005001 = ") + db::quoted(codeType)
           + QStringLiteral(" and S005006 =2 order by S005013,S005003");
}

QString tCodeTree::ChildrenStatement(const tNodeObj &node, const QString &codeType, const QString &filter)
{
    // A node at any level other than 1 reads the rows whose S005005 equals its Id, leaving out
    // rows with S005012 equal to 0.
    if (node.Level != 1)
        return QStringLiteral("Select * from S005 where S005005 = ") + db::quoted(node.Id)
               + QStringLiteral(" and S005012 <> 0 and S005001 = ") + db::quoted(codeType)
               + QStringLiteral(" Order by S005003");
    // A level-1 node holds the roots of the code type, or the one root the filter names.
    QString s = QStringLiteral("Select * from S005 where (S005005 = '' or S005005 Is Null ) and S005012 <> 0 and "
                               "S005001 = ")
                + db::quoted(codeType) + QStringLiteral(" and S005006 <> 1");
    // An empty filter keeps every root; otherwise only the row whose S005002 equals the filter is
    // read.
    if (!filter.isEmpty())
        s += QStringLiteral(" and S005002=") + db::quoted(filter);
    return s + QStringLiteral(" Order by S005003");
}

tNodeObj *tCodeTree::NodeObj(const QTreeWidgetItem *node)
{
    if (!node || node->type() != CodeNode::Kind)
        return nullptr;
    // The const_cast is needed because callers change the data through the returned pointer.
    return &static_cast<CodeNode *>(const_cast<QTreeWidgetItem *>(node))->node;
}

QPixmap tCodeTree::image(int index) const
{
    // A null list or an index out of range gives a null pixmap, which addNode then leaves out of
    // the icon.
    return m_images && index >= 0 && index < m_images->size() ? m_images->at(index) : QPixmap();
}

QTreeWidgetItem *tCodeTree::addNode(QTreeWidgetItem *parent, const QString &text, tNodeObj data)
{
    // HasChildren is read here because data is moved into the node on the next line.
    const bool branch = data.HasChildren;
    auto node = std::make_unique<CodeNode>(std::move(data));
    node->setText(0, text);
    QIcon icon;
    const QPixmap normal = image(branch ? BranchImage : LeafImage);
    const QPixmap selected = image(branch ? BranchSelectedImage : LeafSelectedImage);
    if (!normal.isNull())
        icon.addPixmap(normal, QIcon::Normal);
    if (!selected.isNull())
        icon.addPixmap(selected, QIcon::Selected);
    node->setIcon(0, icon);
    node->setChildIndicatorPolicy(branch ? QTreeWidgetItem::ShowIndicator
                                         : QTreeWidgetItem::DontShowIndicator);
    // The raw pointer is kept before release() so it can still be returned once ownership has
    // passed.
    QTreeWidgetItem *added = node.get();
    if (parent)
        parent->addChild(node.release());
    else
        m_tree->addTopLevelItem(node.release());
    return added;
}

void tCodeTree::ShowPicker(int left, int top, const QString &codeType, const QString &filter)
{
    m_panel->move(left, top);
    // Filter and CodeType are set before loading, because LoadChildren reads them from these
    // members.
    Filter = filter;
    m_tree->clear();
    CodeType = codeType;
    LoadTopLevel(codeType);
    m_panel->show();
    m_panel->raise();
    m_tree->setFocus();
}

void tCodeTree::AddNoneNode()
{
    // tNodeObj{} has HasChildren false, so this node is a leaf and never queries.
    addNode(nullptr, QStringLiteral("无"), tNodeObj{});
}

void tCodeTree::LoadTopLevel(const QString &codeType)
{
    db::Query q(m_connection, TopLevelStatement(codeType));
    for (q.first(); !q.eof(); q.next()) {
        tNodeObj data;
        data.Code = q.text(u"S005013");
        data.Id = q.text(u"S005002");
        data.HasChildren = q.boolean(u"S005008");
        data.Name = q.text(u"S005004");
        // Level is set to 2 rather than read, so ChildrenStatement uses the parent-key statement
        // for these nodes.
        data.Level = 2;
        addNode(nullptr, q.text(u"S005004"), std::move(data));
    }
    // The first node opens, its sub-codes read here so that an error reaches
    // the caller; a leaf has nothing to open.
    if (m_tree->topLevelItemCount() > 0) {
        QTreeWidgetItem *first = m_tree->topLevelItem(0);
        if (NodeObj(first)->HasChildren) {
            // Children are read before setExpanded; the itemExpanded handler then finds child
            // nodes and returns without a second query.
            LoadChildren(first);
            first->setExpanded(true);
        }
    }
}

void tCodeTree::LoadChildren(QTreeWidgetItem *node)
{
    const tNodeObj *data = NodeObj(node);
    // Items that are not CodeNodes, nodes already filled and leaves return at once.
    if (!data || node->childCount() > 0 || !data->HasChildren)
        return;
    auto *own = static_cast<CodeNode *>(node);
    if (own->childrenRead)
        return;
    db::Query q(m_connection, ChildrenStatement(*data, CodeType, Filter));
    // The flag is set once the query is built and before its rows are read, so a node with no
    // sub-code rows is not queried again.
    own->childrenRead = true;
    for (q.first(); !q.eof(); q.next()) {
        tNodeObj child;
        child.Code = q.text(u"S005013");
        child.HasChildren = q.boolean(u"S005008");
        // Level comes from the row, so a child at level 1 reads with the roots statement.
        child.Level = int(q.integer(u"S005006"));
        child.Id = q.text(u"S005002");
        child.Name = q.text(u"S005004");
        addNode(node, q.text(u"S005004"), std::move(child));
    }
}

void tCodeTree::HidePicker()
{
    m_panel->hide();
}
