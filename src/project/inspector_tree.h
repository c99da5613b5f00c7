#pragma once

class t_project_client;
class t_soap_array_source;
class t_soap_source;

// The project inspector's tree as the open project fills it. A node shows one object: the
// project, its file list or one file. Asking for a node of an object that a node under the
// same parent shows already gives that node back, so filling again adds only what is new.
// Nodes are the tree's own handles.
class t_inspector_tree
{
public:
    enum class t_kind { project, file_list, file };
    using t_node = void *;

    virtual ~t_inspector_tree() = default;

    virtual t_node find_or_add_node(t_node parent, t_kind kind, void *object, int image_index) = 0;
    // Expands the node, and every node below it when asked.
    virtual void expand(t_node node, bool with_children) = 0;
};

// The project's node (image 19 or 20) under the parent, its file list below it, then the
// project's node expanded with everything below it.
void fill_inspector_tree(t_project_client &project, t_inspector_tree &tree, t_inspector_tree::t_node parent);
// The file list's node (image 447) with a node for each file, then that node expanded.
void add_inspector_files_node(t_soap_array_source &files, t_inspector_tree &tree, t_inspector_tree::t_node parent);
// A file's node (image 857), unless the file is marked deleted.
void add_inspector_file_node(t_soap_source &file, t_inspector_tree &tree, t_inspector_tree::t_node parent);
