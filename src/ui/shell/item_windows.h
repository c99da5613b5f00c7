#pragma once

class t_edit_frame_registry;

// Registers the item editor and New Item windows of every edit frame class the object model
// names, and the explorer window.
void register_item_windows(t_edit_frame_registry &registry);
