#pragma once

class Picture;

// The 9 x 9 pictures of a group header's level cell: a boxed plus while the
// group is collapsed ("GroupClose"), a boxed minus while it is expanded
// ("GroupExpand"). Shared, never changed.
const Picture &GroupGlyph(bool expanded);
