{Quarvel Function}
Language=JScript
Param=[Result]|Variable
Param=%WORD%|Text
{End}
qvSetVar("[Result]", "%WORD%".toUpperCase() + "!");
