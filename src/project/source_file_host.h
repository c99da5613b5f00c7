#pragma once

class t_soap_source;

// What the source editor pages need of the open project: reading a file's text from the
// server the first time its page opens. The open project implements it; tests give a fake.
class t_source_file_host
{
public:
    virtual ~t_source_file_host() = default;

    // Makes sure the file's text is loaded: true at once for a loaded file, otherwise reads
    // it from the server into `file`. On failure the host shows the error itself and answers
    // false.
    virtual bool fetch_source(t_soap_source &file) = 0;
};
