#include "data_io/vocabulary/long_table_columns.h"

namespace varonite {

const LongTableVocabulary& long_table_vocabulary()
{
    static const LongTableVocabulary vocabulary{
        .analyte = {u"Analyte", u"Analyte name", u"Analito", u"Parameter", u"Parámetro", u"Determinand", u"Determinando",
                    u"Element", u"Elemento", u"Species", u"Especie", u"Component", u"Componente", u"Compound",
                    u"Compuesto", u"Characteristic",
                    // An agency's full name of what was measured, with its basis and
                    // fraction, stands before its short code.
                    u"Result_CharacteristicUserSupplied", u"CharacteristicName", u"Characteristic name",
                    u"DNR Parameter Description", u"Parameter description", u"Parameter name",
                    // A portal's name of the variable measured.
                    u"Variable name", u"variable_name", u"Variable"},
        .analyte_last = {u"Description"},
        .result = {u"Result", u"Results", u"Result value", u"Resultado", u"Value", u"Valor", u"Concentration",
                   u"Concentración", u"Reading", u"Measured value", u"Valor medido", u"Measurement",
                   u"ResultMeasureValue", u"Result_Measure"},
        .unit = {u"Units", u"Unit", u"Unidad", u"Unidades", u"UOM", u"Result unit", u"Result units", u"Unit of measure",
                 u"ResultMeasure/MeasureUnitCode", u"Result_MeasureUnit"},
        .activity = {u"ActivityIdentifier", u"Activity_ActivityIdentifier", u"ACT_ID", u"Activity ID",
                     u"Sample/Labslip ID", u"Labslip ID"},
        .sample = {u"Sample code", u"Sample ID"},
        .site = {u"Site", u"Station", u"Estación", u"Well", u"Pozo", u"Location", u"Sitio", u"Punto", u"Location name",
                 u"Site name", u"Site ID", u"Station ID", u"Station name", u"MonitoringLocationIdentifier",
                 u"MonitoringLocationName", u"Location_MonitoringLocationIdentifier"},
        .date = {u"Date", u"Fecha", u"Sample date", u"Sampling date", u"Date sampled", u"Collection date",
                 u"Date collected", u"Collected on", u"collected_on", u"ActivityStartDate", u"Activity_StartDate",
                 u"SampleDate", u"Fecha de muestreo"},
        .time = {u"Time", u"Hora", u"Sample time", u"Sampling time", u"ActivityStartTime/Time", u"Activity_StartTime"},
        .fraction = {u"ResultSampleFractionText", u"Result_SampleFraction", u"Sample fraction", u"Fraction",
                     u"Fracción"},
        .detection_condition = {u"ResultDetectionConditionText", u"Result_ResultDetectionCondition",
                                u"Detection condition", u"Detection condition text"},
        .detection_limit = {u"DetectionQuantitationLimitMeasure/MeasureValue", u"DetectionLimit_MeasureA",
                            u"Detection limit", u"Detection limit value", u"Reporting limit", u"MDL", u"Límite de detección"},
        .detection_limit_unit = {u"DetectionQuantitationLimitMeasure/MeasureUnitCode", u"DetectionLimit_UnitA",
                                 u"Detection limit unit", u"Reporting limit unit", u"MDL unit"},
        .qualifier = {u"MeasureQualifierCode", u"Result_MeasureQualifierCode", u"Result qualifier", u"Qualifier",
                      u"Lab qualifier", u"Data qualifier"},
        .not_detected_words = {u"not detected", u"below detection", u"below the detection", u"below reporting",
                               u"below the reporting", u"below quantitation", u"not detected at reporting limit",
                               u"present below quantification limit", u"less than"},
    };
    return vocabulary;
}

}  // namespace varonite
