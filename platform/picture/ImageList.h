#pragma once

#include <QImage>

#include <functional>
#include <vector>

class TChangeLink;

// A list of small images of one size, shared by the controls that show them
// (the sheet shows image ImageIndex in a cell). The list belongs to whoever
// made it; the controls that use it hold change links, which hear of every
// change and of the list's end, so that nobody keeps a pointer to a list that
// is gone.
class TImageList
{
public:
    // Sides beyond this are refused: an image list holds icons, not pictures.
    static constexpr int MaxSide = 1024;

    explicit TImageList(int width = 16, int height = 16);
    // Every link still registered learns that the list is going, after it
    // has been taken out of the list.
    ~TImageList();
    TImageList(const TImageList &) = delete;
    TImageList &operator=(const TImageList &) = delete;

    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    // A new size empties the list (its images were made for the old one).
    // Sides below 1 or above MaxSide are ignored.
    void SetSize(int width, int height);
    int Count() const { return int(m_images.size()); }

    // Adds image: a strip wider than the list holds one image per Width
    // pixels, cut from its left (at least one); every image is cut to, or
    // padded with transparent pixels up to, the list's size from its top-left
    // corner. Answers the index of the first image added, -1 for a null image.
    int Add(const QImage &image);
    // Puts image (its first Width pixels) in place of image index; false and
    // nothing changed for an index outside the list or a null image.
    bool Replace(int index, const QImage &image);
    // An index outside the list is ignored.
    void Delete(int index);
    void Clear();

    // Image index at the list's size, transparent where the image is; a null
    // image for an index outside the list.
    QImage GetBitmap(int index) const;

    // Links hear of changes until they unregister, are destroyed or the list
    // goes. A link registered with another list moves to this one.
    void RegisterChanges(TChangeLink &link);
    void UnRegisterChanges(TChangeLink &link);

private:
    // Width x Height of an image in the list's format, from x = left.
    QImage Piece(const QImage &premultiplied, int left) const;
    void Change();

    int m_width;
    int m_height;
    std::vector<QImage> m_images; // each Width x Height, premultiplied ARGB
    std::vector<TChangeLink *> m_links;
};

// One listener's registration with an image list. Not copyable; destroying
// it unregisters it.
class TChangeLink
{
public:
    TChangeLink() = default;
    ~TChangeLink();
    TChangeLink(const TChangeLink &) = delete;
    TChangeLink &operator=(const TChangeLink &) = delete;

    // The list it is registered with; nil when none.
    TImageList *Sender() const { return m_sender; }

    // After every change of the list's images or size.
    std::function<void(TImageList &sender)> OnChange;
    // The list is being destroyed; the link is already out of it.
    std::function<void(TImageList &sender)> OnFreed;

private:
    friend class TImageList;
    TImageList *m_sender = nullptr;
};
