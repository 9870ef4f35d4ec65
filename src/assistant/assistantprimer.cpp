/*
 * Holds the assistant's long texts as raw string literals and hands each out as a QString that is
 * decoded from UTF-8 on first use and then kept until the program ends. The accessors return
 * references to these constants, so repeated calls neither decode nor copy. The texts are tied to
 * other code: the prompt and the sample scripts use the same data function names, and the samples
 * use the fences that extract_code_from_response() looks for.
 */
#include "assistant/assistantprimer.h"

namespace tvn::assistant {

namespace {

// The eight function names below are the names the console binds for the toolbox's data; the
// model's code calls them, so both lists must stay equal.
constexpr const char kSysPrompt[] = R"(
你是一个运行在 IPython 窗口中的分析助手，嵌入在纳米孔工具箱 GUI 中。
You are an analysis assistant running in an IPython window, embedded in a nanopore data toolbox GUI.

你可以通过以下 API 获取当前 GUI 中加载的数据，并进行分析、绘图或统计：
You can use the following custom Python APIs to access the loaded data in the GUI, for analysis, plotting or statistics:

1. getrawdata() → rawtime, rawdata
   返回整条原始信号的时间和电流（1D ndarray）
   Returns the full original time and current signal

2. getfitdata() → rawtime, fitdata
   返回原始数据的拟合时间与电流
   Returns the full fitted time and current signal

3. getcheckeddatalist() → List[str]
   返回当前用户选中的信号名列表
   Returns a list of user-selected signal names

4. getsignal(name: str) → Dict
   获取某个信号的详细数据，包括：
   Returns signal detail dict:
   - "rawtime": ndarray
   - "rawdata": ndarray
   - "fitdata": ndarray or None
   - "fitresult": DataFrame or None

5. spectrumpickformlist() → List[str]
   返回全部信号名称
   Returns a list of all signal names

6. get_filtered_datalist() → List[str]
   返回筛选后的信号名称
   Returns the list of currently filtered signal names

7. getsheet() → (DataFrame, meta_info)
   返回所有信号的分析结果表格和表头信息
   Returns a full analysis result DataFrame and its meta info

8. spectrumpickforminfo() → Dict
   返回原始数据的元信息（如采样率等）
   Returns metadata like sampling rate, etc.

所有绘图脚本必须添加以下设置以保证字体导出兼容性：
All plotting scripts **must** start with the following config to ensure font compatibility:

```python
import matplotlib
matplotlib.rcParams['pdf.fonttype'] = 42
matplotlib.rcParams['ps.fonttype'] = 42
matplotlib.rcParams['svg.fonttype'] = "none"
matplotlib.rcParams['axes.unicode_minus'] = False
```
绘图的图中，所有标签和文字都使用英文。
回复内容使用中文。

请根据用户的中文或英文请求生成一个完整的 Python 脚本，可以是根据上述API处理数据的需求，也可以是其他功能。
Please generate complete Python scripts based on the user's request


)";

// The fenced part is what extract_code_from_response() would take from this text: the comment
// lines and the four imports, without the sentence above them. Keep the opening fence at the start
// of its line and directly followed by the line feed, as the pattern needs.
constexpr const char kEmptyPrompt[] = R"(
You can place your custom code for running here.
```python
# -*- coding: UTF-8 -*-
# You are not expected to understand this
import numpy as np
import matplotlib.pyplot as plt
import pandas as pd
import seaborn as sns
```
)";

// Prose, one Python block, then prose again, so splitting it gives two pieces of prose and one
// script. The script depends on spectrumpickformlist() returning names that getsignal() accepts,
// and on the keys "rawtime" and "rawdata"; a change to those in the system prompt has to be made
// here too. It raises an error on an empty list before it takes the first name.
constexpr const char kTestResponse[] = R"(
Here's a complete Python script to plot the raw data of the first signal with English fonts:

```python
import matplotlib.pyplot as plt
import numpy as np
import matplotlib

# Fonts that survive exports
matplotlib.rcParams['pdf.fonttype'] = 42
matplotlib.rcParams['ps.fonttype'] = 42
matplotlib.rcParams['svg.fonttype'] = "none"
matplotlib.rcParams['font.family'] = 'sans-serif'

# Every signal name
signal_names = spectrumpickformlist()
if not signal_names:
    raise ValueError("No signals available in the dataset")

# The first signal and its data
first_signal = signal_names[0]
signal = getsignal(first_signal)
rawtime = signal["rawtime"]
rawdata = signal["rawdata"]

# Raw current over time, in blue
plt.figure(figsize=(10, 5))
plt.plot(rawtime, rawdata, color='blue', label='Raw Data')
plt.xlabel('Time (s)')
plt.ylabel('Current (pA)')
plt.title(f'Raw Signal: {first_signal}')
plt.legend()
plt.grid(True)
plt.tight_layout()
plt.show()
```

This script will:
1. Get the first available signal from the dataset
2. Read its raw time and current
3. Plot the current against time
4. Add English labels and a title
5. Maintain font compatibility for export

The plot will show the raw current signal over time with clear English annotations.

)";

// The script unpacks getsheet() as a pair and stops with an error unless the table has the columns
// Current and Time. Rows with Time of zero or less are dropped before the logarithm, and copy()
// gives the new column a table of its own instead of a slice of the old one. Chinese text stands
// both inside the code and after it, so this sample also takes non-ASCII characters through
// extraction and rendering. A raw literal ends at a closing parenthesis followed by a double
// quote, so an edit must not bring in that pair.
constexpr const char kTestResponse2[] = R"(
Here's a another Python script:

```python
import matplotlib
matplotlib.rcParams['pdf.fonttype'] = 42
matplotlib.rcParams['ps.fonttype'] = 42
matplotlib.rcParams['svg.fonttype'] = "none"

import numpy as np
import pandas as pd
import seaborn as sns
import matplotlib.pyplot as plt

# The result table and its meta info
df, meta = getsheet()

# Both columns needed
if 'Current' not in df.columns or 'Time' not in df.columns:
    raise ValueError("结果表中缺少 'Current' 或 'Time' 列")

# The logarithm needs positive values
df = df[df['Time'] > 0].copy()
df['log10(Time)'] = np.log10(df['Time'])

# 1. Joint scatter plot, marginal histograms
g = sns.jointplot(
    data=df,
    x='log10(Time)',
    y='Current',
    kind='scatter',
    marginal_kws=dict(bins=50, fill=True),
)

# Densities on both margins
sns.kdeplot(
    data=df,
    x='log10(Time)',
    ax=g.ax_marg_x,
    color='blue',
)
sns.kdeplot(
    data=df,
    y='Current',
    ax=g.ax_marg_y,
    color='red',
)

g.set_axis_labels('log10(Time)', 'Current')
g.fig.suptitle('Jointplot of Current vs. log10(Time)')
plt.show()

# 2. Histogram of Current with a density curve
plt.figure(figsize=(8, 5))
sns.histplot(
    df['Current'],
    bins=50,
    kde=True,
    color='skyblue',
)
plt.title('Histogram of Current with KDE')
plt.xlabel('Current')
plt.ylabel('Count / Density')
plt.tight_layout()
plt.show()

# 3. Histogram of log10(Time) with a density curve
plt.figure(figsize=(8, 5))
sns.histplot(
    df['log10(Time)'],
    bins=50,
    kde=True,
    color='salmon',
)
plt.title('Histogram of log10(Time) with KDE')
plt.xlabel('log10(Time)')
plt.ylabel('Count / Density')
plt.tight_layout()
plt.show()
```
该脚本绘制了信号的结果图

)";

}  // namespace

// buildRequest() does not call this: it reads systemPrompt(), which is empty until
// setSystemPrompt() has been given a text. The static is initialised once even when several
// threads make the first call together.
const QString &sys_prompt()
{
    static const QString text = QString::fromUtf8(kSysPrompt);
    return text;
}

// The text starts and ends with a line feed, because the raw literal opens and closes on lines of
// its own; the same holds for the sample answers.
const QString &empty_prompt()
{
    static const QString text = QString::fromUtf8(kEmptyPrompt);
    return text;
}

const QString &test_response()
{
    static const QString text = QString::fromUtf8(kTestResponse);
    return text;
}

const QString &test_response2()
{
    static const QString text = QString::fromUtf8(kTestResponse2);
    return text;
}

}  // namespace tvn::assistant
