#pragma once

class TCustomVorGrid;

// OLE objects in sheets. After InstallOleServices every sheet made makes its
// OLE objects as TVorOleContainer controls (VorOleContainer.h) and keeps
// them in its template files as "OleD" chunks: the object block, unchanged,
// then the anchor, name and size around it. No object can be inserted from
// a dialog: this platform has no OLE servers.
void InstallOleServices();

// The "OleD" readers and writers of one sheet (InstallOleServices gives them
// to every sheet made after it).
void InstallOleChunkHooks(TCustomVorGrid &grid);
