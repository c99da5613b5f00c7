#pragma once

class t_list_able;

// Opens an item from a tree or a list: a folder in a new explorer window rooted at it, a
// document whose can_open says so as a project through its account's server. Any other item
// (and any other document): nothing.
void explore_or_open_node(t_list_able *item);
