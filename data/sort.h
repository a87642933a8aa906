#pragma once
// The sort: reorders the rows of the settings' sort range by up to four key
// columns, relinking the cells themselves so that every cell keeps its
// record, attributes and dependents.
namespace krv {

// Sorts the sort range by key 1, then within runs of equal keys by keys 2..4
// while their ranges are set, each in the order of SortAscending.
void DataSort();
// One pass over rows first..last of the sort range by one key column.
void SortRows(int first, int last, int keyCol, bool ascending);
// The pass for key level + 1 inside each run of rows equal in the keys before it.
void SortByNextKey(bool ascending, int keyCol, int level);

} // namespace krv
