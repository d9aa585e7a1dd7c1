#pragma once
// The first page: the folder tree, the thumbnail grid in which the photographs are chosen,
// the line that counts the choice, and the buttons beside the grid.

#include <QStringList>
#include <QWidget>

class QLabel;
class QPushButton;

namespace bildsiegel {

class DockLayout;
struct FormLayout;
namespace selection {
class FolderTree;
class ThumbnailGrid;
}  // namespace selection

class SelectionPage : public QWidget {
    Q_OBJECT
public:
    explicit SelectionPage(QWidget* parent = nullptr);

    int chosenCount() const;
    // Full paths of the chosen photographs, in display order.
    QStringList chosenFiles() const;
    // Starts the choice afresh in the same folder.
    void clearChoice();
    // Shows `folder` in the tree and the grid, with these of its photographs chosen (full
    // paths; none: its first, as when the folder is picked in the tree).
    void openFolderWith(const QString& folder, const QStringList& photos);
    // Moves the parts that follow the window's size.
    void applyLayout(const FormLayout& layout);

    QLabel* promptLabel;
    QWidget* buttonPanel;
    QPushButton* selectAllButton;
    QPushButton* selectNoneButton;
    QPushButton* forwardButton;
    selection::FolderTree* folderTree;
    selection::ThumbnailGrid* thumbnailGrid;

signals:
    // The user wants to go on with at least one chosen photograph.
    void forwardRequested();

private:
    void goForward();
    void updateCaption();
    void updateForwardButton();
    void describeControls();
    void selectAll();
    void openFolder(const QString& folder);

    bool started_ = false;  // the start folder is shown; later folder changes are the user's
};

}  // namespace bildsiegel
