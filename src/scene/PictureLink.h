#pragma once
// Whether a slide's picture link leads to a picture. A link names the document's own records (a file
// name and stamp), or for a module key (a "....dll" name, or no name) a module's "DDS" resource by id. A
// link that leads nowhere draws the slide black, as a damaged picture does, and is reported the same way.
#include <string>

#include "document/ArchiveTypes.h"
#include "document/QX_DocResManager.h"

namespace gk {

// False for the empty link (no name, stamp 0): a slide without a picture.
bool NamesAPicture(const ResourceKey& key);
// True when the link has records in `manager`, or names a module resource that can be had.
bool PictureLinkResolves(const QX_DocResManager& manager, const ResourceKey& key);
// "C:\pics\sea.png @1700000100", "common_res.dll #6", "(executable) #2".
std::string DescribeResourceKey(const ResourceKey& key);
// One line, once per link in the process, through the picture problem handler.
void ReportUnresolvedPicture(const ResourceKey& key);

}  // namespace gk
