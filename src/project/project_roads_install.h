#pragma once

// Puts the open project into the server's roads: a ".project" document opens as a
// t_project_client in its project window, and an account's New Project creates one from a
// template. Called once at start-up.
void install_project_roads();
