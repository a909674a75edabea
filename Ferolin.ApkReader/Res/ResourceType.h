/*
 * Names the chunk types that ResReader casts from a header's 16-bit type field and that
 * ResXmlParser switches on. The way back to text serves the parser's error messages, so it has to
 * cope with values outside the enumeration.
 */
#pragma once

#include <QString>
#include <QtGlobal>

namespace Ferolin::ApkReader::Res {

// Chunk types of Android's binary resource format. A chunk header may carry any 16-bit
// value; only these have names.
enum class ResourceType : quint32 {
    RES_NULL_TYPE = 0x0000,
    RES_STRING_POOL_TYPE = 0x0001,
    RES_TABLE_TYPE = 0x0002,
    RES_XML_TYPE = 0x0003,
    // The chunks numbered 0x0100 to 0x0104 become parser events, and each of their bodies opens
    // with a ResXMLTree_node.
    RES_XML_START_NAMESPACE_TYPE = 0x0100,
    RES_XML_END_NAMESPACE_TYPE = 0x0101,
    RES_XML_START_ELEMENT_TYPE = 0x0102,
    RES_XML_END_ELEMENT_TYPE = 0x0103,
    RES_XML_CDATA_TYPE = 0x0104,
    RES_XML_RESOURCE_MAP_TYPE = 0x0180,
    RES_TABLE_PACKAGE_TYPE = 0x0200,
    RES_TABLE_TYPE_TYPE = 0x0201,
    RES_TABLE_TYPE_SPEC_TYPE = 0x0202,
};

// The member's name, or the value in decimal when it has none.
inline QString ResourceTypeName(ResourceType type)
{
    // There is no default label, so a compiler that checks enum switches can report an enumerator
    // missing here.
    switch (type) {
    case ResourceType::RES_NULL_TYPE: return QStringLiteral("RES_NULL_TYPE");
    case ResourceType::RES_STRING_POOL_TYPE: return QStringLiteral("RES_STRING_POOL_TYPE");
    case ResourceType::RES_TABLE_TYPE: return QStringLiteral("RES_TABLE_TYPE");
    case ResourceType::RES_XML_TYPE: return QStringLiteral("RES_XML_TYPE");
    case ResourceType::RES_XML_START_NAMESPACE_TYPE: return QStringLiteral("RES_XML_START_NAMESPACE_TYPE");
    case ResourceType::RES_XML_END_NAMESPACE_TYPE: return QStringLiteral("RES_XML_END_NAMESPACE_TYPE");
    case ResourceType::RES_XML_START_ELEMENT_TYPE: return QStringLiteral("RES_XML_START_ELEMENT_TYPE");
    case ResourceType::RES_XML_END_ELEMENT_TYPE: return QStringLiteral("RES_XML_END_ELEMENT_TYPE");
    case ResourceType::RES_XML_CDATA_TYPE: return QStringLiteral("RES_XML_CDATA_TYPE");
    case ResourceType::RES_XML_RESOURCE_MAP_TYPE: return QStringLiteral("RES_XML_RESOURCE_MAP_TYPE");
    case ResourceType::RES_TABLE_PACKAGE_TYPE: return QStringLiteral("RES_TABLE_PACKAGE_TYPE");
    case ResourceType::RES_TABLE_TYPE_TYPE: return QStringLiteral("RES_TABLE_TYPE_TYPE");
    case ResourceType::RES_TABLE_TYPE_SPEC_TYPE: return QStringLiteral("RES_TABLE_TYPE_SPEC_TYPE");
    }
    // The fixed underlying type lets the enum hold unnamed values; 0x0105, for instance, comes out
    // as "261".
    return QString::number(static_cast<quint32>(type));
}

} // namespace Ferolin::ApkReader::Res
