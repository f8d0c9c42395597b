#pragma once

class TCustomVorGrid;

// Charts in sheets. After InstallChartServices every sheet made makes its
// charts as TNewChart controls (VorChart.h) and keeps them in its template
// files as "ChtD" chunks: the chart block, then the anchor, name and size
// around it.
void InstallChartServices();

// The "ChtD" readers and writers of one sheet (InstallChartServices gives
// them to every sheet made after it).
void InstallChartChunkHooks(TCustomVorGrid &grid);
