#pragma once

class t_list_able;

// Opens an item from a tree or a list: a folder in a new explorer window rooted at it, a
// document as a project through its account's server (whatever its extension: the caller
// decides whether Open applies). Any other item: nothing.
void explore_or_open_node(t_list_able *item);
